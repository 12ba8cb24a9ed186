// pack_round_trip_fuzz.cpp — libFuzzer target: arbitrary bytes packed with the method the first
// byte names and unpacked again; other bytes, another check value, damage or a crash is a finding.
#include <cstdio>
#include <cstdlib>

#include "codec/testing/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = zeb::testing::PackRoundTripFault({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
