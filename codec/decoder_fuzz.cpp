// decoder_fuzz.cpp — libFuzzer target: arbitrary block bytes through the fast decoder and its
// plain twin; any disagreement, crash or overrun is a finding.
#include <cstdlib>

#include "codec/testing/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!zeb::testing::DecoderAgreesWithTwin({data, size})) std::abort();
    return 0;
}
