// run_state.h — the shell's run state, saved in the request file and read back at the next start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/request_file.h"
#include "os/dos.h"
#include "os/files.h"

namespace zeb {

inline constexpr uint8_t kPlainFileAttributes = 0x21;   // read-only and archive files
inline constexpr uint8_t kHiddenFileAttributes = 0x27;  // also hidden and system files
inline constexpr std::string_view kSettingsFileName = "zeb.cnf";

struct RunState {
    // The start arguments (work and program directory end with a backslash).
    std::string startDirectory, workDirectory, programDirectory;

    std::string archiveName;
    std::string targetDirectory;
    uint16_t selectedCount = 0;
    int32_t selectedBytes = 0;
    uint16_t showHiddenSystem = 0;  // bit 0
    uint16_t sortKey = 0;           // 0..6
    uint16_t sortDescending = 0;    // 0 or 1
    int32_t directoryFocus = 0;
    int32_t archiveFocus = 0;  // 0 is saved when no archive window is open
    uint16_t twoColumns = 0;   // bit 0 directory window, bit 1 archive window
    int method = 3;            // 0 Super Fast .. 4 Max
    bool deleteAfterArchiving = false;
    bool queryOnOverwrite = true;
    bool archiveWindowOpen = false;
    std::string password;  // at most 12 characters
    std::string commentFile;
    std::string fileMask = "*.*";

    // Derived and transient, never saved.
    uint8_t fileAttributes = kPlainFileAttributes;
    bool passwordEntriesSeen = false;
    int archiveDrive = 0;  // A = 1; the current drive when archiveName has no drive letter
};

// The one run state of the shell.
extern RunState runState;

// 0x27 when bit 0 of showHiddenSystem is set, else 0x21.
uint8_t FileAttributesFor(uint16_t showHiddenSystem);
// archiveName changed: recompute archiveDrive.
void SetArchiveName(RunState& state, std::string_view name);

// Records 1 to 8 of a request carrying the state under a command word.
RequestHeader StateHeader(const RunState& state, std::string_view command);
// Takes every saved item of records 2 to 8.
void RestoreState(RunState& state, const RequestHeader& header);

// Appends the state records 2 to 8 at the current position of the request file. DOS error.
int writeRunState(os::File& request);

// The four records of zeb.cnf for the settings of a state, and reading them back: items of
// records that are missing keep their values.
std::array<std::string, 4> SettingsRecords(const RunState& state);
void ApplySettingsRecords(RunState& state, const std::string* records, size_t count);
// Reads programDirectory + "zeb.cnf"; keeps the defaults silently when it cannot be read.
void loadSettings(RunState& state);

}  // namespace zeb
