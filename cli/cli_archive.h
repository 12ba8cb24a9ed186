// cli_archive.h — what every command shares: host paths as DOS paths, the archive of a run,
// the file built beside it, the password, the program directory and the fatal exits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "cli/cli_exit.h"
#include "cli/cli_options.h"
#include "os/files.h"
#include "os/rewrite.h"

namespace zeb::cli {

// Makes the fatal exits of the codec drivers end the run with an English message and the
// exit code of the failure (disk full 5, a file that cannot be opened 6, others 2; 130 after
// Ctrl+C). What is being done goes into the message.
void InstallFatalExits();
void SetActivity(std::string activity);
// What is being done, the file read and the file written (quoted, or "standard input" and
// "standard output"; either may be empty): a full disk or a write fault names the file
// written, a read fault the file read, any other fault all three.
void SetTransfer(std::string activity, std::string reading, std::string writing);
// What is being done and the file written for it (quoted, or "standard output"): a full disk
// or a write fault names both, any other fault what is being done.
void SetWriteFor(std::string activity, std::string writing);
// The English text of a DOS error number.
std::string ErrorText(int dosError);
// The exit code of a DOS error number met while opening or reading a file.
int ExitCodeOfError(int dosError);

// The DOS path of a host path; none when no drive maps it or a part has no DOS view.
std::optional<std::string> DosPathOf(std::string_view hostPath);
// Makes a folder the user named, every missing level of it (-o a/b/c), through the symbolic
// links of its typed path; its DOS path, none when a level cannot be made.
std::optional<std::string> MakeTypedFolder(const std::string& hostPath);
// A full DOS path as a request names it: relative to the current directory when it lies below
// it ("SUB\A.TXT"), else the full path.
std::string RequestPathOf(std::string_view fullDos);

// The archive of a run.
struct ArchiveTarget {
    std::string host;       // as given, with the default extension when it had none
    std::string dos;        // full DOS path; empty for a new archive whose name has only an alias
    std::string directory;  // DOS path of the folder that holds it, with its trailing backslash
    bool existed = false;
};
// Finds the archive named on the command line. A name without extension gets the default
// extension unless a file of that very name exists. With create, a missing archive is fine:
// it is written beside and takes its exact host name only when complete (PlaceArchive).
// Complains and returns none with the exit code set when it cannot.
std::optional<ArchiveTarget> LocateArchive(const std::string& hostPath,
                                           std::string_view defaultExtension, bool create,
                                           int& code);
// Takes the rewrite lock of the archive for the rest of the run, waiting (with a note on
// standard error) while another program rewrites it; the archive is then looked up again.
// Refuses a read-only archive. Complains and returns the exit code, or 0.
int LockArchive(ArchiveTarget& target, std::string_view defaultExtension, bool create,
                os::RewriteLock& lock);
// The new contents, complete in a file beside the archive, take the archive's place: over the
// old archive, with its owner, mode and extended attributes, or under the new archive's exact
// host name. Complains and returns the exit code, or 0.
int PlaceArchive(const ArchiveTarget& target, os::File& written, const std::string& writtenPath);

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
// The archive's name for a message: quoted, or "standard input" for "-".
std::string QuotedArchive(const ArchiveTarget& target);
// The same for the archive written: "standard output" for "-".
std::string QuotedWrittenArchive(const ArchiveTarget& target);
// Complains (not an archive, too new, damaged, cannot open) and returns the exit code, or 0.
int OpenArchive(const ArchiveTarget& target, OpenedArchive& out);

// The program directory's XTK.OVL as a DOS path; empty when there is none.
std::string StubPath();
// Length of the stub that self-extracting files made here begin with; 0 when there is none.
uint32_t StubLength();

// A new file beside others in a DOS directory (os::CreateBeside), its DOS path in path, after
// stale ones of ended runs are removed. Complains and returns the exit code, or 0.
int CreateBesideFile(os::File& file, std::string_view dosDirectory, std::string_view shown,
                     std::string& path);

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
