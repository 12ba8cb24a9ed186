// host.h — what the posix services share: descriptors, directory views, DOS path resolution,
// critical-error retries and injected faults. Only os/ includes it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "os/config.h"
#include "os/files.h"
#include "os/posix/dos_error.h"
#include "os/posix/names.h"

namespace zeb::os {

// The descriptor and DOS path behind a File, for the posix services.
struct FileAccess {
    static int& Fd(File& file) { return file.fd_; }
    static std::string& PathOf(File& file) { return file.path_; }
};

}  // namespace zeb::os

namespace zeb::os::host {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

// A directory descriptor shared between the folders kept open and the callers that use it; it
// stays open while one of them holds it.
class FolderFd {
  public:
    FolderFd() = default;
    explicit FolderFd(UniqueFd fd) : fd_(std::make_shared<UniqueFd>(std::move(fd))) {}
    explicit FolderFd(std::shared_ptr<const UniqueFd> fd) : fd_(std::move(fd)) {}
    int Get() const { return fd_ ? fd_->Get() : -1; }
    bool Valid() const { return Get() >= 0; }
    // A descriptor of its own, for a holder that outlives the call (-1 on failure).
    UniqueFd Duplicate() const;

  private:
    std::shared_ptr<const UniqueFd> fd_;
};

// One directory as DOS sees it: regular files and directories only, in host-name order.
struct Entry {
    std::string hostName;
    std::string dosName;
    bool directory = false;
};
struct DirectoryView {
    FolderNames names;                            // host name -> DOS name, in host-name order
    std::unordered_set<std::string> directories;  // host names of the subdirectories
    std::optional<Entry> Find(const std::string& dosName) const;
    std::optional<Entry> FindHost(std::string_view hostName) const;
};

// The view of an open directory; cached while the directory is unchanged. Null on a read error
// (errno set).
std::shared_ptr<const DirectoryView> ViewOf(int directoryFd);
// A change of ours in a directory: its cached view is brought up to date without reading the
// directory again.
void NoteAdded(int directoryFd, const std::string& hostName, bool directory);
void NoteRemoved(int directoryFd, const std::string& hostName);
// A directory we just made: its view is known to be empty without reading it.
void NoteMadeFolder(int directoryFd, const std::string& hostName);
// Drops cached views, for a test that wants a fresh computation.
void ForgetViews();

// Called when the drive table changes.
void DriveTableChanged();
// The mapping of a drive (A = 1), null when unmapped.
const DriveMapping* Mapping(int drive);
// Drive number of "X:..." paths; 0 when the text has no drive letter.
int DriveOfPath(std::string_view dosPath);

// Asks the critical-error handler; true when it wants the operation retried.
bool RetryAfterCritical(int code);
// Turns a failed call's errno into a DOS error. When it is a critical error the handler is
// asked: retry is set when the call should be made again, else 150 + code is returned.
int FailureOf(int errnoValue, ErrnoUse use, bool& retry);

// A DOS path resolved down to the directory that holds its last component.
struct Location {
    int drive = 0;
    FolderFd directory;          // the holding directory; the root itself for a root path
    std::string hostDirectory;   // its host path, no trailing slash (except "/")
    std::string dosDirectory;    // its DOS path with trailing backslash ("C:\WORK\")
    std::string name;            // DOS name of the last component; empty for a root
    std::optional<Entry> entry;  // what the name finds
    bool IsRoot() const { return name.empty(); }
    std::string HostPath() const;  // of the entry, or what a created entry would get
};
// Every directory on the way is opened without following symbolic links; names are found
// through the directory views. Returns a DOS error number (15 unmapped drive, 3 missing or
// invalid directory, 152 root missing and the handler failed).
int Locate(std::string_view dosPath, Location& out);
// The folder a located path names: the root itself, or the directory the entry is. DOS error
// 3 when it is no directory, 5 when it may not be opened.
int OpenFolder(const Location& at, FolderFd& out);
// The folder that holds an exact host path, opened, the path's last component and the drive
// it is on. DOS error 3 when the folder has no DOS view or the name is empty, "." or "..".
int OpenHostFolder(std::string_view hostPath, FolderFd& folder, std::string& name, int& drive);
// The folder a DOS path names, opened: the root itself, or the directory the path finds; dosPath
// gets its DOS path with a trailing backslash. The folder of the call before is given again at
// once while it is still kept (os/posix/folders.h): then nothing on its way moved or went.
int OpenDosFolder(std::string_view dosDirectory, FolderFd& folder, std::string& dosPath,
                  int& drive);
// A folder of ours went away or moved (removed, renamed): what was kept of it is let go.
void FolderGone(const Location& at);
// Opens the root of a mapped drive, through the critical-error handler when it is missing.
int OpenDriveRoot(int drive, UniqueFd& out);

// What DOS sees of an entry: attribute byte, size, modification time. None for anything but a
// regular file or a directory. hostName empty: the directory itself.
struct EntryInfo {
    uint8_t attributes = 0;
    uint64_t size = 0;
    int64_t modified = 0;  // host seconds
    mode_t mode = 0;
};
// Filled in by Inspect while a directory is walked: once its file system turned out to keep no
// extended attributes, the entries after are not asked.
struct XattrSupport {
    bool none = false;
};
std::optional<EntryInfo> Inspect(int directoryFd, const std::string& hostName,
                                 XattrSupport* support = nullptr);
// The same of a file opened as hostName, from the stat of its descriptor: its stored
// attributes are read through the descriptor.
std::optional<EntryInfo> InspectOpen(int fd, const struct stat& st, const std::string& hostName);
// Sets read-only through the write bits and keeps the other bits in user.DOSATTRIB where the
// file system has extended attributes. Returns a DOS error number.
int ApplyAttributes(int drive, int directoryFd, const std::string& hostName, uint8_t attributes);
// "/proc/self/fd/N": a path to an open descriptor that no symbolic link can redirect.
std::string DescriptorPath(int fd);
// Writes every byte to a descriptor, again after a signal; stops at the first failure.
// Async-signal-safe.
void WriteAll(int fd, std::string_view bytes);

// Faults a test injected (os/testing/testing.h).
enum class FaultKind { None, DiskFullAfter, WriteError, ReadError, CriticalWriteProtect };
struct Fault {
    FaultKind kind = FaultKind::None;
    int drive = 0;
    uint64_t bytesLeft = 0;
};
Fault& InjectedFault();
// The errno an injected fault makes a call on the drive fail with, 0 for none.
int InjectedErrno(int drive, ErrnoUse use);
// How many of count bytes an injected full disk lets through.
uint32_t InjectedWriteLimit(int drive, uint32_t count);

// Process start: the parameters for ParamStr, and the signals that run the exit actions.
void RecordParameters(int argc, char** argv);
void InstallExitSignals();

// Local time of a host time stamp in DOS packed form (clamped to 1980-2107), and back.
uint32_t DosTimeOf(int64_t seconds);
int64_t HostTimeOf(uint32_t dosTime);

}  // namespace zeb::os::host
