// attributes.cpp — DOS attribute bytes of host entries: write bits, dot names, user.DOSATTRIB.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "os/dos.h"
#include "os/posix/host.h"

namespace zeb::os::host {
namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// The attributes kept in user.DOSATTRIB: a text "0x21", which Samba's binary form also begins
// with, followed by a zero byte. None when absent or in a form we do not read.
std::optional<uint8_t> StoredAttributes(const std::string& path) {
    const ssize_t size = getxattr(path.c_str(), kAttributeName, nullptr, 0);
    if (size < 3 || size > 4096) return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    const ssize_t n = getxattr(path.c_str(), kAttributeName, value.data(), value.size());
    if (n < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
    const char* end = value.data() + n;
    unsigned number = 0;
    const auto [ptr, ec] = std::from_chars(value.data() + 2, end, number, 16);
    if (ec != std::errc{} || (ptr != end && *ptr != '\0')) return std::nullopt;
    return static_cast<uint8_t>(number & 0xFF);
}

// What an entry shows without stored attributes, apart from read-only.
uint8_t DefaultAttributes(bool directory, bool dotName) {
    return static_cast<uint8_t>((directory ? kAttrDirectory : kAttrArchive) |
                                (dotName ? kAttrHidden : 0));
}

}  // namespace

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::optional<EntryInfo> Inspect(int directoryFd, const std::string& hostName) {
    const UniqueFd fd(hostName.empty()
                          ? fcntl(directoryFd, F_DUPFD_CLOEXEC, 0)
                          : openat(directoryFd, hostName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) return std::nullopt;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) return std::nullopt;
    const bool directory = S_ISDIR(st.st_mode);
    if (!directory && !S_ISREG(st.st_mode)) return std::nullopt;
    const bool dotName = !hostName.empty() && hostName[0] == '.';
    uint8_t attributes = DefaultAttributes(directory, dotName);
    if (const std::optional<uint8_t> stored = StoredAttributes(DescriptorPath(fd.Get()))) {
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
