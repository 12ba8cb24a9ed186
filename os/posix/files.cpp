// files.cpp — files in DOS terms on the host: open, create, block and record I/O, names, time.
#include "os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os/dos.h"
#include "os/drives.h"
#include "os/posix/host.h"
#include "os/posix/names.h"

namespace zeb::os {

namespace {

// Carries out DOS-style file operations on host descriptors. A File holds a descriptor and the DOS
// path it was opened under; the path gives the drive used for injected faults, space limits and
// retries. Operations that take a path resolve it through host::Locate and then act relative to
// the open directory, and changes to names are reported to the host layer so its view can follow.
// Read and Write loop over partial transfers and signal an end of data or a full disk by a short
// count without an error. The record functions build on these and turn a short count into an
// error.
constexpr uint32_t kClusterSize = 512;

int DriveOf(File& file) { return host::DriveOfPath(file.Path()); }

// Runs attempt until it succeeds or fails for good; attempt returns 0, or -1 with errno set.
// An injected fault of the drive counts as the host's answer.
template <typename Attempt>
int WithRetries(int drive, host::ErrnoUse use, Attempt attempt) {
    // The attempt may run several times, so it must be repeatable or remember what it has done, as
    // the one in Create does. While a fault is injected it is not run at all.
    for (;;) {
        int failure = host::InjectedErrno(drive, use);
        if (failure == 0) {
            if (attempt() == 0) return 0;
            // Taken at once, before another call can change errno.
            failure = errno;
        }
        bool retry = false;
        const int error = host::FailureOf(failure, use, retry);
        if (!retry) return error;
    }
}

// Opens the regular file an entry names; refuses anything else that appeared under its name.
// O_NONBLOCK keeps a FIFO from blocking the open; on the regular file it then is, it changes
// nothing and stays.
// seen, when given, gets the open file's stat.
int OpenEntry(int directoryFd, const std::string& hostName, int flags, mode_t mode, int& out,
              struct stat* seen = nullptr) {
    // With O_NOFOLLOW a link under this name makes the open fail instead of leading elsewhere.
    out = openat(directoryFd, hostName.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (out < 0) return -1;
    struct stat own {};
    struct stat& st = seen != nullptr ? *seen : own;
    // The check is made on the open descriptor, so it holds for the file that will be used,
    // whatever happens to the name afterwards.
    if (fstat(out, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(out);
        out = -1;
        // Set after close, which may itself change errno. out is already -1, so the caller holds
        // no stale descriptor.
        errno = EACCES;
        return -1;
    }
    return 0;
}

// An entry that cannot be inspected counts as writable; the operation that follows then meets the
// real error.
bool ReadOnly(int directoryFd, const std::string& hostName) {
    const std::optional<host::EntryInfo> info = host::Inspect(directoryFd, hostName);
    return info && (info->attributes & kAttrReadOnly) != 0;
}

// How many bytes from position on fit on an emulated floppy, or count when it is no floppy.
uint32_t FloppyRoom(File& file, uint32_t count) {
    const int drive = DriveOf(file);
    if (FloppyCapacity(drive) == 0) return count;
    const int32_t free = FreeBytes(drive);
    struct stat st {};
    const off_t position = lseek(FileAccess::Fd(file), 0, SEEK_CUR);
    // If the room cannot be worked out, the full count is allowed and the host's own write
    // decides.
    if (free < 0 || position < 0 || fstat(FileAccess::Fd(file), &st) != 0) return count;
    const uint64_t allocated =
        (static_cast<uint64_t>(st.st_size) + kClusterSize - 1) / kClusterSize * kClusterSize;
    // The unused tail of the file's last cluster already belongs to it. A file of 700 bytes holds
    // 1024, and 512 free bytes move the limit to 1536; from position 700 a request for 1000 bytes
    // is cut to 836.
    const uint64_t end = allocated + static_cast<uint64_t>(free) / kClusterSize * kClusterSize;
    const uint64_t pos = static_cast<uint64_t>(position);
    // Also keeps the unsigned subtraction below from wrapping when the position lies beyond the
    // limit.
    if (pos >= end) return 0;
    return end - pos < count ? static_cast<uint32_t>(end - pos) : count;
}

}  // namespace

// The source is left with -1, so exactly one object closes the descriptor.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

// A close error is lost here. Code that needs to know whether its data was accepted calls Close
// first.
File::~File() {
    if (fd_ >= 0) close(fd_);
}

namespace {

// Open, and the open file's stat in seen when given; hostName gets the name it opened.
int OpenSeen(File& file, std::string_view path, Access access, struct stat* seen,
             std::string* hostName) {
    // An earlier file is closed even if the new open then fails, so after an error the object is
    // closed rather than still on the old file.
    if (file.IsOpen()) Close(file);
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    if (at.IsRoot() || !at.entry) return kFileNotFound;
    if (at.entry->directory) return kAccessDenied;
    if (access != Access::Read && ReadOnly(at.directory.Get(), at.entry->hostName))
        return kAccessDenied;
    const int flags =
        access == Access::Read ? O_RDONLY : (access == Access::Write ? O_WRONLY : O_RDWR);
    int fd = -1;
    // The use decides how EIO is reported: as a read fault for read access, as a write fault
    // otherwise.
    const host::ErrnoUse use =
        access == Access::Read ? host::ErrnoUse::Read : host::ErrnoUse::Modify;
    const int error = WithRetries(0, use, [&] {
        return OpenEntry(at.directory.Get(), at.entry->hostName, flags, 0, fd, seen);
    });
    if (error != 0) return error;
    // The object is filled only after success. The path is rebuilt from the located names, not
    // copied from the caller, so DriveOf finds the drive even when the caller left it out.
    FileAccess::Fd(file) = fd;
    FileAccess::PathOf(file) = at.dosDirectory + at.entry->dosName;
    if (hostName != nullptr) *hostName = at.entry->hostName;
    return 0;
}

}  // namespace

int Open(File& file, std::string_view path, Access access) {
    return OpenSeen(file, path, access, nullptr, nullptr);
}

int OpenToRead(File& file, std::string_view path, OpenedFile& seen) {
    struct stat st {};
    std::string hostName;
    if (const int error = OpenSeen(file, path, Access::Read, &st, &hostName); error != 0)
        return error;
    // Attributes, size and times come from the stat of the open descriptor, so they describe the
    // file that will be read even if its name is given to another one meanwhile.
    const std::optional<host::EntryInfo> info =
        host::InspectOpen(FileAccess::Fd(file), st, hostName);
    if (!info) {
        // Without its attributes the open counts as failed, and the descriptor must not stay
        // behind in the object.
        Close(file);
        return kFileNotFound;
    }
    seen.attributes = info->attributes;
    // DOS sizes have 32 bits, so a file of 5 GiB is reported as 0xFFFFFFFF and not as the 1 GiB
    // that plain truncation would give.
    seen.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
    seen.time = host::DosTimeOf(st.st_mtim.tv_sec);
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file
    // type.
    seen.hostMode = static_cast<uint16_t>(st.st_mode & 07777);
    seen.hostSeconds = st.st_mtim.tv_sec;
    seen.hostNanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    return 0;
}

int Create(File& file, std::string_view path, CreateKind kind) {
    if (file.IsOpen()) Close(file);
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    if (at.IsRoot()) return kAccessDenied;
    if (at.entry && (at.entry->directory || ReadOnly(at.directory.Get(), at.entry->hostName)))
        return kAccessDenied;
    const int dir = at.directory.Get();
    int fd = -1;
    // Lives outside the attempt, so a retry after a successful unlink goes straight to creating
    // the new file.
    bool removed = false;
    const std::string newName = host::HostNameOf(at.name);
    const int error = WithRetries(at.drive, host::ErrnoUse::Modify, [&] {
        if (kind == CreateKind::Normal) {
            const std::string& hostName = at.entry ? at.entry->hostName : newName;
            // An existing file is emptied in place: it keeps its host name, mode and hard links.
            // 0666 applies only to a new file and is narrowed by the umask.
            return OpenEntry(dir, hostName, O_RDWR | O_CREAT | O_TRUNC, 0666, fd);
        }
        // Never reuse an existing file, its links or its mode: replace it by a new one.
        if (at.entry && !removed) {
            // ENOENT is accepted, since a file that has already gone leaves the wanted state.
            if (unlinkat(dir, at.entry->hostName.c_str(), 0) != 0 && errno != ENOENT) return -1;
            removed = true;
        }
        // O_EXCL fails if something took the name after the unlink, and 0600 leaves the new file
        // to its owner alone.
        return OpenEntry(dir, newName, O_RDWR | O_CREAT | O_EXCL, 0600, fd);
    });
    // Comes before the error check because the old file is gone even when creating its successor
    // failed.
    if (removed) host::NoteRemoved(dir, at.entry->hostName);
    if (error != 0) return error;
    if (!at.entry || removed) host::NoteAdded(dir, newName, false);
    FileAccess::Fd(file) = fd;
    FileAccess::PathOf(file) = at.dosDirectory + (at.entry ? at.entry->dosName : at.name);
    return 0;
}

int Close(File& file) {
    int& fd = FileAccess::Fd(file);
    if (fd < 0) return kFileNotOpen;
    const int result = close(fd);
    // Cleared whatever close returned. The number may soon belong to another file, and a second
    // close would hit that one.
    fd = -1;
    // An interrupted close counts as done and is not repeated, as Linux has released the
    // descriptor by then.
    if (result == 0 || errno == EINTR) return 0;
    return host::DosFailureOf(errno, host::ErrnoUse::Write).error;
}

IoResult Read(File& file, std::span<uint8_t> bytes) {
    IoResult result;
    if (!file.IsOpen()) return {kFileNotOpen, 0};
    // Goes on until the span is full, so a short count with error 0 means the end of the file.
    // After an error, count still tells how many bytes arrived before it.
    while (result.count < bytes.size()) {
        // Asked for on each round, so an injected fault can also strike in the middle of a
        // transfer.
        int failure = host::InjectedErrno(DriveOf(file), host::ErrnoUse::Read);
        if (failure == 0) {
            const ssize_t n = read(FileAccess::Fd(file), bytes.data() + result.count,
                                   bytes.size() - result.count);
            if (n == 0) break;
            if (n > 0) {
                result.count += static_cast<uint32_t>(n);
                continue;
            }
            if (errno == EINTR) continue;
            failure = errno;
        }
        bool retry = false;
        const int error = host::FailureOf(failure, host::ErrnoUse::Read, retry);
        if (!retry) {
            result.error = error;
            break;
        }
    }
    return result;
}

IoResult Write(File& file, std::span<const uint8_t> bytes) {
    IoResult result;
    if (!file.IsOpen()) return {kFileNotOpen, 0};
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // The limit is fixed once, before the first byte, because the file's own growth changes the
    // free space. When it is below the requested size, the result is a short write without an
    // error, just like a full host disk.
    const uint32_t allowed = host::InjectedWriteLimit(DriveOf(file), FloppyRoom(file, size));
    while (result.count < allowed) {
        int failure = host::InjectedErrno(DriveOf(file), host::ErrnoUse::Write);
        if (failure == 0) {
            const ssize_t n =
                write(FileAccess::Fd(file), bytes.data() + result.count, allowed - result.count);
            if (n > 0) {
                result.count += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // A full disk is a short write, which the caller reports.
            if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
            failure = errno;
        }
        bool retry = false;
        const int error = host::FailureOf(failure, host::ErrnoUse::Write, retry);
        if (!retry) {
            result.error = error;
            break;
        }
    }
    return result;
}

// Positions are absolute. One beyond the end is accepted and does not enlarge the file until
// something is written there.
int Seek(File& file, uint32_t position) {
    if (!file.IsOpen()) return kFileNotOpen;
    if (lseek(FileAccess::Fd(file), static_cast<off_t>(position), SEEK_SET) < 0)
        return host::DosFailureOf(errno, host::ErrnoUse::Lookup).error;
    return 0;
}

int Position(File& file, uint32_t& position) {
    if (!file.IsOpen()) return kFileNotOpen;
    const off_t at = lseek(FileAccess::Fd(file), 0, SEEK_CUR);
    if (at < 0) return host::DosFailureOf(errno, host::ErrnoUse::Lookup).error;
    // A host position beyond 32 bits is reported as the largest value instead of wrapping to a
    // small one.
    position = at > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(at);
    return 0;
}

int Size(File& file, uint32_t& size) {
    if (!file.IsOpen()) return kFileNotOpen;
    struct stat st {};
    if (fstat(FileAccess::Fd(file), &st) != 0)
        return host::DosFailureOf(errno, host::ErrnoUse::Lookup).error;
    size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
    return 0;
}

int Truncate(File& file) {
    if (!file.IsOpen()) return kFileNotOpen;
    const int fd = FileAccess::Fd(file);
    return WithRetries(DriveOf(file), host::ErrnoUse::Write, [&] {
        // The current position becomes the new length, so a position beyond the end makes the file
        // longer, filled with zeros. The position itself does not move.
        const off_t at = lseek(fd, 0, SEEK_CUR);
        return at < 0 ? -1 : ftruncate(fd, at);
    });
}

int Flush(File& file) {
    if (!file.IsOpen()) return kFileNotOpen;
    const int fd = FileAccess::Fd(file);
    // EINVAL is how fsync says that a descriptor does not support syncing. There is nothing to
    // flush then, so it counts as success.
    return WithRetries(DriveOf(file), host::ErrnoUse::Write,
                       [&] { return fsync(fd) == 0 || errno == EINVAL ? 0 : -1; });
}

bool AtEnd(File& file) {
    uint32_t position = 0, size = 0;
    // Errors, a closed file among them, answer false. A loop on this test must therefore also
    // check its reads, or it would not end.
    if (Position(file, position) != 0 || Size(file, size) != 0) return false;
    return position >= size;
}

int SeekRecord(File& file, uint32_t index) {
    // Dividing the limit avoids the multiplication that could overflow: a larger index would wrap
    // and land on an early record. Records count from 0.
    if (index > 0xFFFFFFFF / kRecordSize) return 13;  // invalid data
    return Seek(file, index * kRecordSize);
}

int ReadRecord(File& file, Record& record) {
    uint32_t position = 0, size = 0;
    if (const int error = Position(file, position); error != 0) return error;
    if (const int error = Size(file, size); error != 0) return error;
    // The first test guards the unsigned subtraction. An incomplete record is refused before
    // anything is read, so the position stays where it was.
    if (position > size || size - position < kRecordSize) return kDiskReadError;
    const IoResult r = Read(file, record);
    if (r.error != 0) return r.error;
    // Still possible after the check above, if the file became shorter in between.
    if (r.count != kRecordSize) return kDiskReadError;
    return 0;
}

int WriteRecord(File& file, const Record& record) {
    const IoResult r = Write(file, record);
    if (r.error != 0) return r.error;
    // Write reports a full disk as a short count without an error; for a record that is a failure.
    // The bytes already written stay in the file.
    return r.count == kRecordSize ? 0 : kDiskWriteError;
}

int RecordCount(File& file, uint32_t& count) {
    uint32_t size = 0;
    if (const int error = Size(file, size); error != 0) return error;
    // An incomplete record at the end is not counted, which agrees with ReadRecord refusing it.
    count = size / kRecordSize;
    return 0;
}

int GetFileTime(File& file, uint32_t& dosTime) {
    if (!file.IsOpen()) return kFileNotOpen;
    struct stat st {};
    if (fstat(FileAccess::Fd(file), &st) != 0)
        return host::DosFailureOf(errno, host::ErrnoUse::Lookup).error;
    dosTime = host::DosTimeOf(st.st_mtim.tv_sec);
    return 0;
}

int SetFileTime(File& file, uint32_t dosTime) {
    if (!file.IsOpen()) return kFileNotOpen;
    const int fd = FileAccess::Fd(file);
    // UTIME_OMIT leaves the access time alone. The modification time gets whole seconds.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(host::HostTimeOf(dosTime)), 0}};
    return WithRetries(DriveOf(file), host::ErrnoUse::Modify, [&] { return futimens(fd, times); });
}

int Erase(std::string_view path) {
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    if (at.IsRoot() || !at.entry) return kFileNotFound;
    // On the host, deleting depends on the rights to the directory, not on the file's mode, so the
    // read-only attribute has to be enforced here.
    if (at.entry->directory || ReadOnly(at.directory.Get(), at.entry->hostName))
        return kAccessDenied;
    const int error = WithRetries(at.drive, host::ErrnoUse::Modify, [&] {
        return unlinkat(at.directory.Get(), at.entry->hostName.c_str(), 0);
    });
    if (error == 0) host::NoteRemoved(at.directory.Get(), at.entry->hostName);
    return error;
}

int Rename(std::string_view from, std::string_view to) {
    host::Location source, target;
    if (const int error = host::Locate(from, source); error != 0) return error;
    if (source.IsRoot() || !source.entry) return kFileNotFound;
    if (const int error = host::Locate(to, target); error != 0) return error;
    if (target.IsRoot()) return kAccessDenied;
    // Two drives may share one host file system where the rename would work, but DOS drives count
    // as different devices.
    if (source.drive != target.drive) return 17;  // not the same device
    // True when both paths lead to the same entry. The rename then goes ahead with the host name
    // made from the target, which can change the spelling of a name in place.
    const bool sameEntry = target.entry && source.hostDirectory == target.hostDirectory &&
                           source.entry->hostName == target.entry->hostName;
    std::string hostName = host::HostNameOf(target.name);
    if (target.entry && !sameEntry) {
        // Replacing is allowed between two files only. With a directory on either side, an
        // existing target is refused.
        if (target.entry->directory || source.entry->directory) return kAccessDenied;
        hostName = target.entry->hostName;  // a replaced file keeps its host name
    }
    const int error = WithRetries(source.drive, host::ErrnoUse::Modify, [&] {
        return renameat(source.directory.Get(), source.entry->hostName.c_str(),
                        target.directory.Get(), hostName.c_str());
    });
    // Removals are noted before the addition because old and new host name can be equal; the other
    // order would drop the entry that has just been added.
    if (error == 0) {
        if (source.entry->directory) host::FolderGone(source);
        host::NoteRemoved(source.directory.Get(), source.entry->hostName);
        if (target.entry && !sameEntry) host::NoteRemoved(target.directory.Get(), hostName);
        host::NoteAdded(target.directory.Get(), hostName, source.entry->directory);
    }
    return error;
}

int GetAttributes(std::string_view path, uint8_t& attributes) {
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    // A root has no entry to inspect, so its attributes are fixed.
    if (at.IsRoot()) {
        attributes = kAttrDirectory;
        return 0;
    }
    if (!at.entry) return kFileNotFound;
    const std::optional<host::EntryInfo> info =
        host::Inspect(at.directory.Get(), at.entry->hostName);
    if (!info) return kFileNotFound;
    attributes = info->attributes;
    return 0;
}

int SetAttributes(std::string_view path, uint8_t attributes) {
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    if (at.IsRoot()) return kAccessDenied;
    if (!at.entry) return kFileNotFound;
    return host::ApplyAttributes(at.drive, at.directory.Get(), at.entry->hostName, attributes);
}

bool Exists(std::string_view path) {
    host::Location at;
    // Directories and drive roots count as existing. An error while locating the path, such as an
    // unmapped drive, reads as false.
    return host::Locate(path, at) == 0 && (at.IsRoot() || at.entry);
}

bool IsDirectory(std::string_view path) {
    host::Location at;
    return host::Locate(path, at) == 0 && (at.IsRoot() || (at.entry && at.entry->directory));
}

int MakeExecutable(std::string_view path) {
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    if (at.IsRoot() || !at.entry) return kFileNotFound;
    if (at.entry->directory) return kAccessDenied;
    const int dir = at.directory.Get();
    const std::string& hostName = at.entry->hostName;
    return WithRetries(at.drive, host::ErrnoUse::Modify, [&] {
        // O_PATH needs no read or write permission on the file itself, and it ties the type check
        // and the mode change to the same object.
        const host::UniqueFd fd(openat(dir, hostName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!fd.Valid() || fstat(fd.Get(), &st) != 0) return -1;
        if (!S_ISREG(st.st_mode)) {
            errno = EACCES;
            return -1;
        }
        // Whoever may read may now also execute: shifting the read bits right by two turns 0644
        // into 0755 and 0640 into 0750. Existing bits are kept.
        const mode_t mode = (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2);
        // fchmod refuses a descriptor opened with O_PATH, so the mode is set through a path that
        // stands for the descriptor.
        return chmod(host::DescriptorPath(fd.Get()).c_str(), mode);
    });
}

}  // namespace zeb::os
