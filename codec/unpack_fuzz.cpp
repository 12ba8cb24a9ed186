// unpack_fuzz.cpp — libFuzzer target: UnpackData with an arbitrary size, flags and blocks.
#include <cstdlib>

#include "codec/testing/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!zeb::testing::UnpackIsConsistent({data, size})) std::abort();
    return 0;
}
