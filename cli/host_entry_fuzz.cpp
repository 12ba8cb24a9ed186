// host_entry_fuzz.cpp — libFuzzer target: arbitrary bytes as an unpacked host table; a record
// accepted against the rules, a crash or an overrun is a finding.
#include <cstdio>
#include <cstdlib>

#include "cli/testing/host_table_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = zeb::cli::testing::CheckHostTable({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
