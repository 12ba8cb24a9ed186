// archive_format_fuzz.cpp — libFuzzer target: arbitrary bytes as an archive file through the
// entry walker and the single entry reads; an entry outside the file, a walk that does not end,
// a crash or an overrun is a finding.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/testing/input_checks.h"
#include "os/testing/testing.h"

// One drive for the whole run; the scratch file is rewritten for every input. The fuzzer reads
// its corpus by relative paths, so the current directory stays where it was.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return 1;
    static zeb::os::testing::ScopedDrives drives{{'C', zeb::os::testing::TempDir("fuzz")}};
    return chdir(cwd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = zeb::testing::CheckArchiveWalk({data, size}, "C:\\FUZZ.ZEB");
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
