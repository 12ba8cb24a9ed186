// extract_checks.h — what extracting any archive into a folder must hold; shared by the fuzz
// target that extracts arbitrary bytes and the test that replays the inputs kept from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zeb::testing {

// Writes the bytes as C:\FUZZ.ZEB on a drive C: whose root is hostRoot, and extracts every
// entry the walker finds into C:\OUT, once with the stored paths and once without, as the
// extracting commands do: plan the name, make the folders, unpack, keep a file whose check
// holds and erase the others. Empty when the walk ends, nothing but the archive and C:\OUT
// exists on the drive afterwards, nothing below C:\OUT is a link, and every kept file has the
// size its entry gives; else the fault.
std::string CheckExtractIntoFolder(std::span<const uint8_t> bytes, const std::string& hostRoot);

}  // namespace zeb::testing
