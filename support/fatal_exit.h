// fatal_exit.h — the I/O error texts, the two fatal exits, the critical-error abort flag and the
// current output file that a fatal exit erases.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "os/files.h"
#include "support/io_fault.h"

namespace zeb {

inline constexpr std::string_view kDiskFull = "Diskette voll";

// The text of the I/O error table for a run-time I/O result, code page 437. Listed codes give
// a text that begins with a blank; any other code gives "Unbekannter Fehler".
std::string_view DosErrorText(int ioResult);
// "IO Error" followed directly by the table text (the fatal exit's message).
std::string IoErrorText(int ioResult);
// "IO Fehler " followed by the table text (the launcher's error window).
std::string LauncherErrorText(int ioResult);

// Set when the user answered "A" (abort) in the critical-error handler: IoErrorExit then ends
// the program without a window. The engine clears it at its start.
void SetCriticalAbort(bool on);
bool CriticalAbort();

// Shows the I/O error in a message window (none after a critical-error abort), then clears the
// screen and ends the program with exit code 1. Erases the current output files.
[[noreturn]] void IoErrorExit(int ioResult);
// "Diskette voll" in a message window, closes and erases the current output file, clears the
// screen and ends the program with exit code 1.
[[noreturn]] void DiskFullExit();

// The fatal exit of a fault: DiskFullExit for a full disk, else IoErrorExit; nothing without
// one.
void ExitOnFault(const IoFault& fault);
// Ends the program through IoErrorExit when a DOS call returned an error (not 0).
void CheckOrExit(int ioResult);
// Writes all bytes or ends the program: an error through IoErrorExit, a short write (a full
// disk) through DiskFullExit.
void WriteOrExit(os::File& file, std::span<const uint8_t> bytes);
void WriteOrExit(os::File& file, std::string_view bytes);

// A front end without the screen (the command line) replaces the windows of both fatal exits:
// the handler gets the I/O result (0 for a full disk, after the current output file was erased)
// and ends the program itself through os::Exit, which erases the other registered outputs.
using FatalExitHandler = void (*)(int ioResult);
void SetFatalExitHandler(FatalExitHandler handler);

// The launcher's error window for the request file: black, white frame, "IO Fehler " and the
// text in red, one key, then a clear screen and exit code 1.
[[noreturn]] void LauncherErrorExit(int ioResult);

// Registers the file being written while alive. It counts as unfinished: any program end
// while it is registered (a fatal exit, os::Exit with any code, a fatal signal) closes and
// erases it. The newest registration is the one DiskFullExit names "the output file".
class ScopedOutputFile {
  public:
    // path: the DOS path to erase when the file is not open (yet) under its name.
    explicit ScopedOutputFile(os::File& file, std::string_view path = {});
    ~ScopedOutputFile();
    ScopedOutputFile(const ScopedOutputFile&) = delete;
    ScopedOutputFile& operator=(const ScopedOutputFile&) = delete;

    // Closes and erases the file now and ends the registration (an aborted write).
    void CloseAndErase();

  private:
    os::File* file_;
    std::string path_;
    int exitAction_;
    ScopedOutputFile* outer_;
};

}  // namespace zeb
