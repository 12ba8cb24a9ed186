// cli_archive.h — what every command shares: host paths as DOS paths, the archive of a run,
// the file built beside it, the password, the program directory and the fatal exits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive_format.h"
#include "launcher/cli/cli_exit.h"
#include "launcher/cli/cli_options.h"
#include "os/files.h"

namespace zeb::cli {

// Makes the fatal exits of the codec drivers end the run with an English message and the
// exit code of the failure (disk full 5, a file that cannot be opened 6, others 2; 130 after
// Ctrl+C). What is being done goes into the message.
void InstallFatalExits();
void SetActivity(std::string activity);
// The English text of a DOS error number.
std::string ErrorText(int dosError);
// The exit code of a DOS error number met while opening or reading a file.
int ExitCodeOfError(int dosError);

// The DOS path of a host path; none when no drive maps it or a part has no DOS view.
std::optional<std::string> DosPathOf(std::string_view hostPath);
// A full DOS path as a request names it: relative to the current directory when it lies below
// it ("SUB\A.TXT"), else the full path.
std::string RequestPathOf(std::string_view fullDos);

// The archive of a run.
struct ArchiveTarget {
    std::string host;  // as given, with the default extension when it had none
    std::string dos;   // full DOS path
    bool existed = false;
};
// Finds the archive named on the command line. A name without extension gets the default
// extension unless a file of that very name exists. With create, a missing archive is made
// empty under its exact host name (erased again when the run fails). Complains and returns
// none with the exit code set when it cannot.
std::optional<ArchiveTarget> LocateArchive(const std::string& hostPath,
                                           std::string_view defaultExtension, bool create,
                                           int& code);
// The archive now holds its complete new contents: the empty file made for it stays.
void KeepCreatedArchive();

// An archive opened for reading, its header checked: the signature (at 0, or behind the
// self-extractor stub of a self-extracting file), the version and the comment.
struct OpenedArchive {
    os::File file;
    uint32_t base = 0;  // the stub's length for a self-extracting file
    uint32_t size = 0;
    ArchiveHeader header;
    std::string comment;
    uint32_t FirstEntry() const { return base + kArchiveHeaderSize + header.commentLength; }
};
// Complains (not an archive, too new, damaged, cannot open) and returns the exit code, or 0.
int OpenArchive(const ArchiveTarget& target, OpenedArchive& out);

// The program directory's XTK.OVL as a DOS path; empty when there is none.
std::string StubPath();
// Length of the stub that self-extracting files made here begin with; 0 when there is none.
uint32_t StubLength();

// A new file in a DOS directory (with its trailing backslash) that no other file has the name
// of: the new contents of an archive while they are written.
std::string BesideName(std::string_view dosDirectory, std::string_view extension = ".&&&");

// Files written under names of their own until they are complete: erased at every end of the
// run (a fatal exit, a signal, or this going out of scope) unless Keep was called.
class PendingFiles {
  public:
    PendingFiles();
    ~PendingFiles();
    PendingFiles(const PendingFiles&) = delete;
    PendingFiles& operator=(const PendingFiles&) = delete;
    void Add(std::string dosPath) { paths_.push_back(std::move(dosPath)); }
    const std::vector<std::string>& Paths() const { return paths_; }
    void Keep() { paths_.clear(); }
    void EraseAll();

  private:
    std::vector<std::string> paths_;
    int action_;
};

// The password of a run, in code page 437 and at most 12 characters: asked on the terminal
// (-p; twice when it protects new entries) or read from a file. Empty: no password. Complains
// and returns none with the exit code set when it cannot.
std::optional<std::string> ObtainPassword(const Options& options, bool confirm, int& code);

}  // namespace zeb::cli
