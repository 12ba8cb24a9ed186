// fuzz_checks.h — the properties the fuzz targets check, shared with the test that replays the
// regression inputs in codec/testdata/.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zeb::testing {

// Input: byte 0 bit 0 = fixed tables, bytes 1-3 the entry size (little-endian), then the
// blocks. The fast decoder and its plain twin must agree on damage, bytes and check value.
bool DecoderAgreesWithTwin(std::span<const uint8_t> input);

// Input: bytes 0-3 the entry size, byte 4 bit 3 = fixed tables, then the blocks. UnpackData
// must end, and a result it calls whole has the size asked for.
bool UnpackIsConsistent(std::span<const uint8_t> input);

// Input: byte 0 modulo 6 the method (0 Super Fast .. 5 Ultra), then the bytes to pack. What
// PackData makes of them, UnpackData and the plain decoder give back byte for byte with the
// check value PackData gave; the fixed-tables flag is set for Super Fast only. Empty when all
// holds; else the fault.
std::string PackRoundTripFault(std::span<const uint8_t> input);

}  // namespace zeb::testing
