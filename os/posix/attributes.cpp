// attributes.cpp — DOS attribute bytes of host entries: write bits, dot names, user.DOSATTRIB.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "os/dos.h"
#include "os/posix/host.h"
#include "os/rewrite.h"

namespace zeb::os::host {
namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// getxattrat (Linux 6.13): an attribute of an entry of a directory without a path walk through
// /proc; none where the kernel does not have it.
std::optional<ssize_t> GetXattrAt(int directoryFd, const std::string& hostName, char* buffer,
                                  size_t size) {
#ifdef __linux__
    static bool missing = false;
    if (missing) return std::nullopt;
    struct XattrArgs {
        uint64_t value;
        uint32_t size;
        uint32_t flags;
    } args{reinterpret_cast<uintptr_t>(buffer), static_cast<uint32_t>(size), 0};
    constexpr long kGetxattrat = 464;  // the same number on every architecture
    const long n = syscall(kGetxattrat, directoryFd, hostName.c_str(), AT_SYMLINK_NOFOLLOW,
                           kAttributeName, &args, sizeof args);
    if (n >= 0 || errno != ENOSYS) return static_cast<ssize_t>(n);
    missing = true;
#endif
    return std::nullopt;
}

// Parses a user.DOSATTRIB value: a text "0x21", which Samba's binary form also begins with,
// followed by a zero byte. None in a form we do not read.
std::optional<uint8_t> ParseStoredAttributes(const char* value, ssize_t n) {
    if (n < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
    const char* end = value + n;
    unsigned number = 0;
    const auto [ptr, ec] = std::from_chars(value + 2, end, number, 16);
    if (ec != std::errc{} || (ptr != end && *ptr != '\0')) return std::nullopt;
    return static_cast<uint8_t>(number & 0xFF);
}

// The attributes kept in user.DOSATTRIB of an entry of the directory (the directory itself for
// an empty name), read in one call; a longer value (Samba's binary form) is read in two. None
// when absent. unsupported is set when the file system keeps no such attributes at all.
std::optional<uint8_t> StoredAttributes(int directoryFd, const std::string& hostName,
                                        bool& unsupported) {
    char value[64];
    std::string path;  // through the descriptor, where getxattrat is missing
    const auto get = [&](char* buffer, size_t size) -> ssize_t {
        if (hostName.empty()) return fgetxattr(directoryFd, kAttributeName, buffer, size);
        if (const std::optional<ssize_t> n = GetXattrAt(directoryFd, hostName, buffer, size))
            return *n;
        if (path.empty()) path = DescriptorPath(directoryFd) + "/" + hostName;
        return lgetxattr(path.c_str(), kAttributeName, buffer, size);
    };
    ssize_t n = get(value, sizeof value);
    if (n >= 0) return ParseStoredAttributes(value, n);
    if (errno == ENOTSUP) unsupported = true;
    if (errno != ERANGE) return std::nullopt;
    const ssize_t size = get(nullptr, 0);
    if (size < 3 || size > 4096) return std::nullopt;
    std::string big(static_cast<size_t>(size), '\0');
    n = get(big.data(), big.size());
    return n < 0 ? std::nullopt : ParseStoredAttributes(big.data(), n);
}

// What user.DOSATTRIB held when it was last read, per file. Setting or removing an extended
// attribute changes the file's ctime, so while the ctime is the same the value stands; a ctime
// too close to the reading (the file system's clock is coarse) is read again.
struct StoredRead {
    timespec changed{};
    timespec readAt{};
    std::optional<uint8_t> stored;
};
using FileKey = std::pair<dev_t, ino_t>;
struct FileKeyHash {
    size_t operator()(const FileKey& k) const {
        return std::hash<uint64_t>{}(static_cast<uint64_t>(k.first) * 0x9E3779B97F4A7C15ull ^
                                     static_cast<uint64_t>(k.second));
    }
};
std::unordered_map<FileKey, StoredRead, FileKeyHash>& StoredReads() {
    static std::unordered_map<FileKey, StoredRead, FileKeyHash> reads;
    return reads;
}
constexpr size_t kMaxStoredReads = 1 << 18;

bool StillStands(const StoredRead& read, const struct stat& st) {
    if (read.changed.tv_sec != st.st_ctim.tv_sec || read.changed.tv_nsec != st.st_ctim.tv_nsec)
        return false;
    const int64_t ns = (int64_t{read.readAt.tv_sec} - st.st_ctim.tv_sec) * 1000000000 +
                       (read.readAt.tv_nsec - st.st_ctim.tv_nsec);
    return ns > 100000000;
}

// What an entry shows without stored attributes, apart from read-only.
uint8_t DefaultAttributes(bool directory, bool dotName) {
    return static_cast<uint8_t>((directory ? kAttrDirectory : kAttrArchive) |
                                (dotName ? kAttrHidden : 0));
}

}  // namespace

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

namespace {

// What DOS sees of an entry whose stat was taken; its stored attributes are read through
// directoryFd and hostName (empty: directoryFd is the entry itself), when not known already.
// dotName: the entry's host name begins with a dot.
std::optional<EntryInfo> InfoOf(const struct stat& st, int directoryFd, const std::string& hostName,
                                bool dotName, XattrSupport* support) {
    const bool directory = S_ISDIR(st.st_mode);
    if (!directory && !S_ISREG(st.st_mode)) return std::nullopt;
    uint8_t attributes = DefaultAttributes(directory, dotName);
    std::optional<uint8_t> stored;
    auto& reads = StoredReads();
    const FileKey key{st.st_dev, st.st_ino};
    if (const auto it = reads.find(key); it != reads.end() && StillStands(it->second, st)) {
        stored = it->second.stored;
    } else if (support == nullptr || !support->none) {
        bool unsupported = false;
        StoredRead read;
        clock_gettime(CLOCK_REALTIME, &read.readAt);
        read.changed = st.st_ctim;
        read.stored = stored = StoredAttributes(directoryFd, hostName, unsupported);
        if (support != nullptr && unsupported) support->none = true;
        if (reads.size() >= kMaxStoredReads) reads.clear();
        reads[key] = read;
    }
    if (stored) {
        attributes = static_cast<uint8_t>((directory ? kAttrDirectory : 0) |
                                          (*stored & (kAttrHidden | kAttrSystem | kAttrArchive)) |
                                          (dotName ? kAttrHidden : 0));
    }
    if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
    EntryInfo info;
    info.attributes = attributes;
    info.size = static_cast<uint64_t>(st.st_size);
    info.modified = st.st_mtim.tv_sec;
    info.mode = st.st_mode;
    return info;
}

}  // namespace

std::optional<EntryInfo> Inspect(int directoryFd, const std::string& hostName,
                                 XattrSupport* support) {
    // One stat without following a link, one read of the stored attributes: no descriptor is
    // opened for an entry.
    struct stat st {};
    const int r = hostName.empty()
                      ? fstat(directoryFd, &st)
                      : fstatat(directoryFd, hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (r != 0) return std::nullopt;
    const bool dotName = !hostName.empty() && hostName[0] == '.';
    return InfoOf(st, directoryFd, hostName, dotName, support);
}

std::optional<EntryInfo> InspectOpen(int fd, const struct stat& st, const std::string& hostName) {
    return InfoOf(st, fd, std::string(), !hostName.empty() && hostName[0] == '.', nullptr);
}

int ApplyAttributes(int drive, int directoryFd, const std::string& hostName, uint8_t attributes) {
    for (;;) {
        const int injected = InjectedErrno(drive, ErrnoUse::Modify);
        bool retry = false;
        if (injected != 0) {
            const int error = FailureOf(injected, ErrnoUse::Modify, retry);
            if (retry) continue;
            return error;
        }
        const UniqueFd fd(openat(directoryFd, hostName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!fd.Valid() || fstat(fd.Get(), &st) != 0) return kFileNotFound;
        const bool directory = S_ISDIR(st.st_mode);
        if (!directory && !S_ISREG(st.st_mode)) return kFileNotFound;
        const std::string path = DescriptorPath(fd.Get());
        mode_t mode = st.st_mode & 07777;
        if ((attributes & kAttrReadOnly) != 0) {
            mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        } else {
            mode |= S_IWUSR;
        }
        if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) {
            const int error = FailureOf(errno, ErrnoUse::Modify, retry);
            if (retry) continue;
            return error;
        }
        const bool dotName = hostName[0] == '.';
        const uint8_t shown =
            (attributes & (kAttrHidden | kAttrSystem | kAttrArchive)) | (dotName ? kAttrHidden : 0);
        if (shown == (DefaultAttributes(directory, dotName) & ~kAttrDirectory)) {
            removexattr(path.c_str(), kAttributeName);  // nothing to keep beyond the defaults
        } else {
            char text[8];
            const int n =
                std::snprintf(text, sizeof text, "0x%x",
                              (attributes & kStoredBits) | (directory ? kAttrDirectory : 0));
            // Without extended attributes only read-only can be kept; the rest is let go.
            setxattr(path.c_str(), kAttributeName, text, static_cast<size_t>(n), 0);
        }
        return 0;
    }
}

}  // namespace zeb::os::host

namespace zeb::os {

int GiveNewFileModeAndAttributes(File& file, std::string_view hostName, uint8_t attributes) {
    if (!file.IsOpen()) return kFileNotOpen;
    const int fd = FileAccess::Fd(file);
    const int drive = host::DriveOfPath(file.Path());
    const mode_t mask = umask(022);
    umask(mask);
    mode_t mode = 0666 & ~mask;
    if ((attributes & kAttrReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    for (;;) {
        bool retry = false;
        const int injected = host::InjectedErrno(drive, host::ErrnoUse::Modify);
        const int failure = injected != 0 ? injected : (fchmod(fd, mode) != 0 ? errno : 0);
        if (failure == 0) break;
        const int error = host::FailureOf(failure, host::ErrnoUse::Modify, retry);
        if (!retry) return error;
    }
    return GiveNewFileAttributes(file, hostName, attributes);
}

int GiveNewFileAttributes(File& file, std::string_view hostName, uint8_t attributes) {
    if (!file.IsOpen()) return kFileNotOpen;
    const int fd = FileAccess::Fd(file);
    // A new file keeps nothing yet: only what differs from the defaults is written.
    const bool dotName = !hostName.empty() && hostName[0] == '.';
    const uint8_t shown =
        (attributes & (kAttrHidden | kAttrSystem | kAttrArchive)) | (dotName ? kAttrHidden : 0);
    if (shown != (host::DefaultAttributes(false, dotName) & ~kAttrDirectory)) {
        char text[8];
        const int n = std::snprintf(text, sizeof text, "0x%x", attributes & host::kStoredBits);
        fsetxattr(fd, host::kAttributeName, text, static_cast<size_t>(n), 0);
    }
    return 0;
}

}  // namespace zeb::os
