// rewrite.cpp — rewrite locks, new files beside an archive and the identity they take over.
#include "os/rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "os/dos.h"
#include "os/drives.h"
#include "os/posix/host.h"
#include "os/posix/names.h"
#include "os/process.h"

namespace zeb::os {

struct RewriteLockAccess {
    static void Take(RewriteLock& lock, int fd, int directoryFd, std::string name) {
        lock.Release();
        lock.fd_ = fd;
        lock.directoryFd_ = directoryFd;
        lock.lockName_ = std::move(name);
        lock.exitAction_ = AtExit([&lock] { lock.Release(); });
    }
};

namespace {

constexpr std::string_view kBesidePrefix = "Z";
constexpr std::string_view kBesideSuffix = ".&&&";
constexpr size_t kLongestLockedName = 200;  // the lock file's name stays below NAME_MAX

// ".NAME.lock.&&&"; a very long NAME is cut and a hash of the whole name keeps it apart.
std::string LockFileName(const std::string& hostName) {
    if (hostName.size() <= kLongestLockedName) return "." + hostName + ".lock.&&&";
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char c : hostName) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return "." + hostName.substr(0, kLongestLockedName) + "~" + digits + ".lock.&&&";
}

LockResult LockIn(host::UniqueFd folder, const std::string& hostName, RewriteLock& lock, bool wait,
                  int& error) {
    error = 0;
    const std::string name = LockFileName(hostName);
    for (;;) {
        const int fd = openat(folder.Get(), name.c_str(),
                              O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = host::DosFailureOf(errno, host::ErrnoUse::Write).error;
            if (error == 0) error = kAccessDenied;
            return LockResult::Failed;
        }
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            error = kAccessDenied;
            return LockResult::Failed;
        }
        if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
            const int failure = errno;
            close(fd);
            if (failure == EWOULDBLOCK || failure == EINTR) return LockResult::HeldElsewhere;
            error = kAccessDenied;
            return LockResult::Failed;
        }
        // The holder before us removes the file as it lets go: then the lock is on a file
        // nobody else will find, and it is taken again on the one that now stands there.
        struct stat named {};
        if (fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
            close(fd);
            continue;
        }
        host::NoteAdded(folder.Get(), name, false);
        RewriteLockAccess::Take(lock, fd, folder.Release(), name);
        return LockResult::Locked;
    }
}

// A name of CreateBeside is a plain 8.3 name, so no alias of another name moves when it comes
// or goes: 'Z' and seven base-36 digits of pid * kRandomRange + a random number, then ".&&&".
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint64_t kRandomRange = 18000;  // (PID_MAX_LIMIT + 1) * 18000 < 36^7
constexpr size_t kNameDigits = 7;
constexpr uint64_t kPidLimit = 4194304;  // PID_MAX_LIMIT: no process id is larger

std::string BesideName(pid_t pid, uint64_t random) {
    uint64_t value = static_cast<uint64_t>(pid) * kRandomRange + random % kRandomRange;
    std::string digits(kNameDigits, '0');
    for (size_t i = kNameDigits; i-- > 0; value /= 36) digits[i] = kDigits[value % 36];
    return std::string(kBesidePrefix) + digits + std::string(kBesideSuffix);
}

// The process id in a name of CreateBeside, or 0 when the name is none of them.
pid_t OwnerOfBesideName(std::string_view name) {
    if (name.size() != kBesidePrefix.size() + kNameDigits + kBesideSuffix.size() ||
        !name.starts_with(kBesidePrefix) || !name.ends_with(kBesideSuffix))
        return 0;
    uint64_t value = 0;
    for (const char c : name.substr(kBesidePrefix.size(), kNameDigits)) {
        const size_t digit = kDigits.find(c);
        if (digit == std::string_view::npos) return 0;
        value = value * 36 + digit;
    }
    const uint64_t pid = value / kRandomRange;
    return pid <= kPidLimit ? static_cast<pid_t>(pid) : 0;
}

uint64_t RandomNumber() {
    uint64_t number = 0;
    if (getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number) return number;
    timespec now{};  // no random source yet: the clock still varies
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_nsec) * 6364136223846793005ull + now.tv_sec;
}

}  // namespace

void RewriteLock::Release() {
    if (fd_ < 0) return;
    // Removed while still locked, so that a waiter finds its lock on a file that is gone.
    if (unlinkat(directoryFd_, lockName_.c_str(), 0) == 0)
        host::NoteRemoved(directoryFd_, lockName_);
    close(fd_);
    close(directoryFd_);
    fd_ = directoryFd_ = -1;
    CancelAtExit(exitAction_);
    exitAction_ = -1;
}

LockResult LockForRewrite(std::string_view dosPath, RewriteLock& lock, bool wait, int& error) {
    host::Location at;
    if ((error = host::Locate(dosPath, at)) != 0) return LockResult::Failed;
    if (at.IsRoot() || (at.entry && at.entry->directory)) {
        error = kAccessDenied;
        return LockResult::Failed;
    }
    const std::string hostName = at.entry ? at.entry->hostName : host::HostNameOf(at.name);
    return LockIn(at.directory.Duplicate(), hostName, lock, wait, error);
}

LockResult LockHostForRewrite(std::string_view hostPath, RewriteLock& lock, bool wait, int& error) {
    host::FolderFd folder;
    std::string name;
    int drive = 0;
    if ((error = host::OpenHostFolder(hostPath, folder, name, drive)) != 0)
        return LockResult::Failed;
    return LockIn(folder.Duplicate(), name, lock, wait, error);
}

int CreateBeside(File& file, std::string_view dosDirectory, std::string& dosPath) {
    if (file.IsOpen()) Close(file);
    host::FolderFd folder;
    std::string folderDos;
    int drive = 0;
    if (const int error = host::OpenDosFolder(dosDirectory, folder, folderDos, drive); error != 0)
        return error;
    for (int attempt = 0;; ++attempt) {
        const std::string name = BesideName(getpid(), RandomNumber());
        int fd = -1;
        for (;;) {
            int failure = host::InjectedErrno(drive, host::ErrnoUse::Modify);
            if (failure == 0) {
                fd = openat(folder.Get(), name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd >= 0) break;
                failure = errno;
            }
            if (failure == EEXIST) break;
            bool retry = false;
            const int error = host::FailureOf(failure, host::ErrnoUse::Modify, retry);
            if (!retry) return error;
        }
        if (fd < 0) {
            if (attempt >= 100) return kFileExists;
            continue;  // taken: another name
        }
        flock(fd, LOCK_EX | LOCK_NB);
        host::NoteAdded(folder.Get(), name, false);
        const std::shared_ptr<const host::DirectoryView> view = host::ViewOf(folder.Get());
        const std::optional<host::Entry> entry =
            view ? view->FindHost(name) : std::optional<host::Entry>();
        if (!entry) {  // no DOS view of it: it could not be named again
            unlinkat(folder.Get(), name.c_str(), 0);
            host::NoteRemoved(folder.Get(), name);
            close(fd);
            return kAccessDenied;
        }
        FileAccess::Fd(file) = fd;
        dosPath = folderDos + entry->dosName;
        FileAccess::PathOf(file) = dosPath;
        return 0;
    }
}

int RemoveStaleBeside(std::string_view dosDirectory) {
    host::FolderFd folder;
    std::string folderDos;
    int drive = 0;
    if (host::OpenDosFolder(dosDirectory, folder, folderDos, drive) != 0) return 0;
    const int listFd = openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR* dir = fdopendir(listFd);
    if (dir == nullptr) {
        close(listFd);
        return 0;
    }
    std::vector<std::string> stale;
    while (const dirent* d = readdir(dir)) {
        const pid_t owner = OwnerOfBesideName(d->d_name);
        if (owner == 0 || owner == getpid()) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;  // its process may still write it
        stale.emplace_back(d->d_name);
    }
    closedir(dir);
    int erased = 0;
    for (const std::string& name : stale) {
        const host::UniqueFd fd(
            openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {
        }, named{};
        if (!fd.Valid() || fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != geteuid() || flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
            continue;
        if (unlinkat(folder.Get(), name.c_str(), 0) == 0) {
            host::NoteRemoved(folder.Get(), name);
            ++erased;
        }
    }
    return erased;
}

int TakeOverIdentity(std::string_view oldPath, File& replacement) {
    if (!replacement.IsOpen()) return kFileNotOpen;
    host::Location at;
    if (const int error = host::Locate(oldPath, at); error != 0) return error;
    if (at.IsRoot() || !at.entry) return kFileNotFound;
    const host::UniqueFd old(openat(at.directory.Get(), at.entry->hostName.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!old.Valid() || fstat(old.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return kFileNotFound;
    const int fd = FileAccess::Fd(replacement);
    // Owner and group where the host lets us (a user may give a file to a group of theirs).
    if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    std::vector<char> names(4096);
    ssize_t length = flistxattr(old.Get(), names.data(), names.size());
    if (length < 0 && errno == ERANGE) {
        const ssize_t needed = flistxattr(old.Get(), nullptr, 0);
        if (needed > 0) {
            names.resize(static_cast<size_t>(needed));
            length = flistxattr(old.Get(), names.data(), names.size());
        }
    }
    for (ssize_t i = 0; length > 0 && i < length;) {
        const char* name = names.data() + i;
        i += static_cast<ssize_t>(std::strlen(name)) + 1;
        const ssize_t size = fgetxattr(old.Get(), name, nullptr, 0);
        if (size < 0) continue;
        std::vector<char> value(static_cast<size_t>(size) + 1);
        const ssize_t got = fgetxattr(old.Get(), name, value.data(), value.size());
        if (got >= 0) (void)fsetxattr(fd, name, value.data(), static_cast<size_t>(got), 0);
    }
    // The mode last: a change of owner clears the set-id bits, an access list sets the group's.
    if (fchmod(fd, st.st_mode & 07777) != 0)
        return host::DosFailureOf(errno, host::ErrnoUse::Modify).error;
    return 0;
}

int GiveNewFileMode(File& file) {
    if (!file.IsOpen()) return kFileNotOpen;
    const mode_t mask = umask(022);
    umask(mask);
    if (fchmod(FileAccess::Fd(file), 0666 & ~mask) != 0)
        return host::DosFailureOf(errno, host::ErrnoUse::Modify).error;
    return 0;
}

namespace {

// Renames a located file to a host name in an open folder, never over an existing name.
int RenameInto(const host::Location& source, const host::FolderFd& folder, const std::string& name,
               int drive) {
    if (drive != source.drive) return 17;  // not the same device
    for (;;) {
        int failure = host::InjectedErrno(drive, host::ErrnoUse::Modify);
        if (failure == 0) {
            if (renameat2(source.directory.Get(), source.entry->hostName.c_str(), folder.Get(),
                          name.c_str(), RENAME_NOREPLACE) == 0)
                break;
            failure = errno;
            if (failure == EINVAL || failure == ENOSYS) {
                // No such rename on this file system: a second name, then the first one goes.
                if (linkat(source.directory.Get(), source.entry->hostName.c_str(), folder.Get(),
                           name.c_str(), 0) == 0) {
                    unlinkat(source.directory.Get(), source.entry->hostName.c_str(), 0);
                    break;
                }
                failure = errno;
            }
        }
        if (failure == EEXIST) return kFileExists;
        bool retry = false;
        const int error = host::FailureOf(failure, host::ErrnoUse::Modify, retry);
        if (!retry) return error;
    }
    host::NoteRemoved(source.directory.Get(), source.entry->hostName);
    host::NoteAdded(folder.Get(), name, false);
    return 0;
}

int LocateFile(std::string_view path, host::Location& at) {
    if (const int error = host::Locate(path, at); error != 0) return error;
    if (at.IsRoot() || !at.entry || at.entry->directory) return kFileNotFound;
    return 0;
}

bool IsPlainHostName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A name for an unnamed file: through its descriptor where the process may (a capability the
// kernel asks for), else through its /proc path. Learnt on the first call.
int LinkUnnamed(int fd, int folderFd, const char* name) {
    enum class Way { Unknown, Descriptor, ProcPath };
    static Way way = Way::Unknown;
    if (way != Way::ProcPath) {
        if (linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0) {
            way = Way::Descriptor;
            return 0;
        }
        if (way == Way::Descriptor || (errno != ENOENT && errno != EPERM)) return -1;
        const int refused = errno;
        if (linkat(AT_FDCWD, host::DescriptorPath(fd).c_str(), folderFd, name, AT_SYMLINK_FOLLOW) !=
            0) {
            if (errno == ENOENT) errno = refused;  // the folder went: same answer either way
            return -1;
        }
        way = Way::ProcPath;
        return 0;
    }
    return linkat(AT_FDCWD, host::DescriptorPath(fd).c_str(), folderFd, name, AT_SYMLINK_FOLLOW);
}

}  // namespace

int CreateUnnamedIn(File& file, std::string_view dosDirectory) {
    if (file.IsOpen()) Close(file);
    host::FolderFd folder;
    std::string folderDos;
    int drive = 0;
    if (const int error = host::OpenDosFolder(dosDirectory, folder, folderDos, drive); error != 0)
        return error;
    for (;;) {
        int failure = host::InjectedErrno(drive, host::ErrnoUse::Modify);
        if (failure == 0) {
            const int fd = openat(folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (fd >= 0) {
                // It can be named through its /proc path at least (asked once): without /proc
                // no file is made that might not get its name.
                static const bool nameable = [fd] {
                    struct stat st {};
                    return stat(host::DescriptorPath(fd).c_str(), &st) == 0;
                }();
                if (!nameable) {
                    close(fd);
                    return kInvalidFunction;
                }
                FileAccess::Fd(file) = fd;
                FileAccess::PathOf(file) = folderDos;  // its drive, for the faults of a test
                return 0;
            }
            failure = errno;
            // No such file here: an old kernel takes the flag for a directory open.
            if (failure == EOPNOTSUPP || failure == EISDIR || failure == EINVAL)
                return kInvalidFunction;
        }
        bool retry = false;
        const int error = host::FailureOf(failure, host::ErrnoUse::Modify, retry);
        if (!retry) return error;
    }
}

int KeepUnnamedAs(File& file, std::string_view dosDirectory, std::string_view hostName,
                  std::string& dosPath) {
    if (!file.IsOpen()) return kFileNotOpen;
    const auto fail = [&file](int error) {
        Close(file);
        return error;
    };
    if (!IsPlainHostName(hostName)) return fail(kPathNotFound);
    host::FolderFd folder;
    std::string folderDos;
    int drive = 0;
    if (const int error = host::OpenDosFolder(dosDirectory, folder, folderDos, drive); error != 0)
        return fail(error);
    const std::string name(hostName);
    const int fd = FileAccess::Fd(file);
    for (;;) {
        int failure = host::InjectedErrno(drive, host::ErrnoUse::Modify);
        if (failure == 0) {
            if (LinkUnnamed(fd, folder.Get(), name.c_str()) == 0) break;
            failure = errno;
        }
        if (failure == EEXIST) return fail(kFileExists);
        if (failure == EXDEV) return fail(17);  // not the same device
        bool retry = false;
        const int error = host::FailureOf(failure, host::ErrnoUse::Modify, retry);
        if (!retry) return fail(error);
    }
    host::NoteAdded(folder.Get(), name, false);
    struct stat written {};
    const bool known = fstat(fd, &written) == 0;
    if (const int error = Close(file); error != 0) {
        // What may not have reached the file does not keep the name.
        struct stat named {};
        if (known && fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == written.st_dev && named.st_ino == written.st_ino &&
            unlinkat(folder.Get(), name.c_str(), 0) == 0)
            host::NoteRemoved(folder.Get(), name);
        return error;
    }
    const std::shared_ptr<const host::DirectoryView> view = host::ViewOf(folder.Get());
    const std::optional<host::Entry> entry = view ? view->FindHost(name) : std::nullopt;
    if (!entry) return kAccessDenied;  // named, but without a DOS view
    dosPath = folderDos + entry->dosName;
    return 0;
}

int KeepUnnamedAt(File& file, std::string_view dosPath) {
    if (!file.IsOpen()) return kFileNotOpen;
    host::Location at;
    int error = host::Locate(dosPath, at);
    if (error == 0 && (at.IsRoot() || at.entry)) error = at.IsRoot() ? kAccessDenied : kFileExists;
    if (error != 0) {
        Close(file);
        return error;
    }
    std::string kept;
    return KeepUnnamedAs(file, at.dosDirectory, host::HostNameOf(at.name), kept);
}

int RenameToHostName(std::string_view from, std::string_view hostPath) {
    host::Location source;
    if (const int error = LocateFile(from, source); error != 0) return error;
    host::FolderFd folder;
    std::string name;
    int drive = 0;
    if (const int error = host::OpenHostFolder(hostPath, folder, name, drive); error != 0)
        return error;
    return RenameInto(source, folder, name, drive);
}

int RenameToHostNameIn(std::string_view from, std::string_view dosDirectory,
                       std::string_view hostName, std::string& dosPath) {
    const std::string name(hostName);
    if (!IsPlainHostName(name)) return kPathNotFound;
    host::Location source;
    if (const int error = LocateFile(from, source); error != 0) return error;
    host::FolderFd folder;
    std::string folderDos;
    int drive = 0;
    if (const int error = host::OpenDosFolder(dosDirectory, folder, folderDos, drive); error != 0)
        return error;
    if (const int error = RenameInto(source, folder, name, drive); error != 0) return error;
    const std::shared_ptr<const host::DirectoryView> view = host::ViewOf(folder.Get());
    const std::optional<host::Entry> entry = view ? view->FindHost(name) : std::nullopt;
    if (!entry) return kAccessDenied;  // renamed, but without a DOS view
    dosPath = folderDos + entry->dosName;
    return 0;
}

}  // namespace zeb::os
