// input_checks.h — what the archive walker and the request-file reader must hold for any bytes;
// shared by their fuzz targets and the test that replays the inputs kept from fuzzing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zeb::testing {

// Writes the bytes to a scratch file (a DOS path on a mapped drive) and walks it as an archive,
// at base 0 and at a base taken from the first byte. Empty when every entry lies inside the file
// one after the other, the walk ends, and repeated calls keep its end; else the fault.
std::string CheckArchiveWalk(std::span<const uint8_t> bytes, std::string_view scratchPath);

// Writes the bytes to a scratch file and reads it as a request file: records 1 to 8 only when
// the file holds them whole, every text at most 79 characters, the list to the last whole
// record, and the numeric and option records as their formatters write them back. Empty when
// all holds; else the fault.
std::string CheckRequestFile(std::span<const uint8_t> bytes, std::string_view scratchPath);

}  // namespace zeb::testing
