// extract_fuzz.cpp — libFuzzer target: arbitrary bytes as an archive extracted into a folder,
// with and without stored paths; a file outside the folder, a link, a kept file of the wrong
// size, a walk that does not end or a crash is a finding.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/testing/extract_checks.h"
#include "os/testing/testing.h"

namespace {
std::string hostRoot;
}

// One drive for the whole run; it is emptied for every input. The fuzzer reads its corpus by
// relative paths, so the current directory stays where it was.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return 1;
    hostRoot = zeb::os::testing::TempDir("extract");
    static zeb::os::testing::ScopedDrives drives{{'C', hostRoot}};
    return chdir(cwd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = zeb::testing::CheckExtractIntoFolder({data, size}, hostRoot);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
