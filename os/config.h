// config.h — the platform configuration file zebos.cnf.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::os {

struct DriveMapping {
    std::string hostRoot;         // absolute host directory; empty = unmapped
    uint32_t floppyCapacity = 0;  // 0 = fixed drive
};

struct PlatformConfig {
    std::array<DriveMapping, 26> drives;  // index 0 = A:
    enum class PrinterKind { Default, Command, File } printerKind = PrinterKind::Default;
    std::string printerTarget;  // command line or host file
    std::optional<uint32_t> memory;
    std::string screenLog;      // host path, empty = none
    bool screenCentred = true;  // on a larger terminal; false: its top left corner
};

// The defaults: C: = home directory, D: = "/", A: and B: unmapped.
PlatformConfig DefaultPlatformConfig();

// Parses zebos.cnf text onto a configuration. On a bad line returns false and sets error to
// "zebos.cnf, line N: what is wrong".
bool ParsePlatformConfig(std::string_view text, std::string_view fileName, PlatformConfig& config,
                         std::string& error);

// The configuration in force (after StartPlatform, or as a test set it).
const PlatformConfig& CurrentPlatformConfig();
void SetPlatformConfig(const PlatformConfig& config);

}  // namespace zeb::os
