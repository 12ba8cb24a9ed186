// testing.h — test helpers for os services: temporary drive tables, faults, headless screen.
// Linked into tests only (target zeb_os_testing).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "os/config.h"

namespace zeb::os::testing {

// A fresh temporary host directory, removed at the end of the test process.
std::string TempDir(std::string_view name);

// Host files, for setting up and checking what a test cannot reach through the drives: a whole
// file (empty when missing); a file written anew with the mode (0755 for scripts); whether a
// path exists (a symbolic link counts, even a dangling one).
std::string ReadHostText(const std::string& path);
void WriteHostText(const std::string& path, std::string_view text, unsigned mode = 0644);
bool HostFileExists(const std::string& path);

// The regular files of a host folder (inputs kept from fuzzing), sorted by name, with their bytes.
struct KeptInput {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<KeptInput> KeptInputs(const std::string& hostFolder);

// Runs a command line through /bin/sh; returns its standard output.
std::string ShellOutput(const std::string& commandLine);
// The text in single quotes for /bin/sh.
std::string ShellQuoted(std::string_view text);

// Replaces the drive table for its lifetime; the current drive becomes the first listed drive,
// at its root. Other settings of the configuration stay.
struct DriveSpec {
    char letter;
    std::string hostRoot;
    uint32_t floppyCapacity = 0;
};
class ScopedDrives {
  public:
    ScopedDrives(std::initializer_list<DriveSpec> drives);
    ~ScopedDrives();

  private:
    PlatformConfig saved_;
    std::string savedCwd_;
};

// Makes matching operations fail while alive: writes to a drive stop after a byte budget
// (a full disk: short writes), or operations return a DOS error / raise a critical error.
class ScopedFault {
  public:
    enum class Kind { DiskFullAfter, WriteError, ReadError, CriticalWriteProtect };
    ScopedFault(Kind kind, int drive, uint32_t bytes = 0);
    ~ScopedFault();
};

// Switches the process to the in-memory headless screen for its lifetime, with queued keys.
class HeadlessScreen {
  public:
    HeadlessScreen();
    ~HeadlessScreen();
    // Terminal bytes, decoded like real input ("\r" Enter, "\x1b" Esc, "\x1b[2~" Ins ...).
    void QueueKeys(std::string_view bytes);
    // Text of columns c1..c2 of a row, as UTF-8.
    std::string Text(int row, int c1 = 1, int c2 = 80) const;
    int Foreground(int row, int column) const;
    int Background(int row, int column) const;
    bool Blinking(int row, int column) const;
    std::string Dump() const;  // all 25 rows, for failure messages
};

}  // namespace zeb::os::testing
