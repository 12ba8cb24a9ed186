// request_file_fuzz.cpp — libFuzzer target: arbitrary bytes as a request file through the
// header and list readers; a text past 79 characters, a lost record, a crash or an overrun is a
// finding.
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
    const std::string fault = zeb::testing::CheckRequestFile({data, size}, "C:\\RQSTFZEB.&&&");
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
