// host_meta.cpp — permission bits, nanosecond times, links and host names of a folder, found
// through DOS paths without following any symbolic link.
#include "os/host_meta.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/dos.h"
#include "os/posix/host.h"

namespace zeb::os {
namespace {

// Reads and sets what the host keeps about files beyond the DOS view: permission bits, nanosecond
// times, links and host names. A DOS path is first resolved to an open directory descriptor plus a
// host name, and the system calls then work relative to that descriptor instead of resolving a
// whole host path again. Calls that take a host name accept a single component and use the
// folder's directory view to answer with its DOS name. Except for the stat lookup, which gives
// none on failure, and the name test at the end, the public calls return 0 or a DOS error number.
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kPlainPermissions = 0777;  // without set-user-id, set-group-id, sticky

// The set-user-id, set-group-id and sticky bits are reported here although the setters below strip
// them: a st_mode of 0104755 gives 04755.
HostStat StatOf(const struct stat& st) {
    HostStat s;
    s.directory = S_ISDIR(st.st_mode);
    s.mode = static_cast<uint16_t>(st.st_mode & kPermissionBits);
    s.seconds = st.st_mtim.tv_sec;
    s.nanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    return s;
}

// Only "exists" and "missing" keep a meaning of their own; other failures, a full disk for
// instance, come out as access denied.
int ErrorOf(int errnoValue) {
    switch (errnoValue) {
        case EEXIST:
            return kFileExists;
        case ENOENT:
            return kPathNotFound;
        case EACCES:
        case EPERM:
            return kAccessDenied;
        default:
            return kAccessDenied;
    }
}

// The folder a DOS path names, opened without following a link.
int OpenFolder(std::string_view dosDirectory, host::FolderFd& folder) {
    // Locate finds the holding directory and the entry; host::OpenFolder then opens that entry, or
    // hands back the root itself when the path names one.
    host::Location at;
    if (const int error = host::Locate(dosDirectory, at); error != 0) return error;
    return host::OpenFolder(at, folder);
}

// Accepts exactly one path component. An embedded null must be refused because c_str() would end
// the name there: "a", null, "b" would act on "a".
bool PlainHostName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// A root has no entry of its own in a holding directory, so it gives none, just like a name that
// finds nothing.
std::optional<HostStat> HostStatOf(std::string_view dosPath) {
    host::Location at;
    if (host::Locate(dosPath, at) != 0 || at.IsRoot() || !at.entry) return std::nullopt;
    struct stat st {};
    // If the entry has been replaced by a link since the lookup, this describes the link and not
    // its target.
    if (fstatat(at.directory.Get(), at.entry->hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return StatOf(st);
}

// Works from the raw directory instead of the view, because links and special files do not appear
// in a view. On an error return the list is empty.
int HostChildren(std::string_view dosDirectory, std::vector<HostChild>& out, bool withFiles) {
    out.clear();
    host::FolderFd folder;
    if (const int error = OpenFolder(dosDirectory, folder); error != 0) return error;
    // A null view is tolerated: folders are then still listed, but without a DOS name.
    const std::shared_ptr<const host::DirectoryView> view = host::ViewOf(folder.Get());
    // A descriptor of its own: a duplicate would share the kept folder's read position.
    const int listing = openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return ErrorOf(errno);
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return ErrorOf(errno);
    }
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        // Some file systems report DT_UNKNOWN, so regular files that pass here are caught by the
        // second test after the stat.
        if (!withFiles && d->d_type == DT_REG) continue;  // known without a stat
        struct stat st {};
        // An entry removed since readdir returned it is left out without failing the whole
        // listing.
        if (fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!withFiles && S_ISREG(st.st_mode)) continue;
        HostChild child;
        child.hostName = name;
        child.stat = StatOf(st);
        if (S_ISREG(st.st_mode)) {
            child.kind = HostChild::Kind::File;
        } else if (S_ISDIR(st.st_mode)) {
            child.kind = HostChild::Kind::Folder;
            // The lookup is null for a folder the view does not hold, such as one made after the
            // view was taken.
            if (const std::string* dos = view ? view->names.DosNameOf(name) : nullptr)
                child.dosName = *dos;
        } else if (S_ISLNK(st.st_mode)) {
            child.kind = HostChild::Kind::Link;
            std::string target(4096, '\0');
            const ssize_t n = readlinkat(folder.Get(), name.c_str(), target.data(), target.size());
            // readlinkat adds no terminator and cuts a long target silently. A completely filled
            // buffer may therefore be a cut one, and the link is skipped; the longest target kept
            // is 4095 bytes.
            if (n <= 0 || static_cast<size_t>(n) >= target.size()) continue;
            target.resize(static_cast<size_t>(n));
            child.target = std::move(target);
        }
        out.push_back(std::move(child));
    }
    closedir(dir);
    // readdir promises no order; sorting by bytes makes the result repeatable.
    std::sort(out.begin(), out.end(),
              [](const HostChild& a, const HostChild& b) { return a.hostName < b.hostName; });
    return 0;
}

// Mode and time are two separate calls: when the second fails, the new mode stays in place.
int SetHostModeAndTime(std::string_view dosPath, uint16_t mode, int64_t seconds,
                       uint32_t nanoseconds) {
    host::Location at;
    if (const int error = host::Locate(dosPath, at); error != 0) return error;
    if (at.IsRoot() || !at.entry) return kFileNotFound;
    const char* name = at.entry->hostName.c_str();
    // The views see only files and folders, so the name is no link; fchmodat never follows one
    // it did not find.
    if (fchmodat(at.directory.Get(), name, mode & kPlainPermissions, 0) != 0) return ErrorOf(errno);
    // The first element is the access time, the second the modification time; both get the same
    // value.
    const timespec times[2] = {{seconds, static_cast<long>(nanoseconds)},
                               {seconds, static_cast<long>(nanoseconds)}};
    if (utimensat(at.directory.Get(), name, times, AT_SYMLINK_NOFOLLOW) != 0) return ErrorOf(errno);
    return 0;
}

// Works through the descriptor, so it reaches the open file even after a rename. A later write
// would move the modification time again, so call this after the last one.
int SetOpenFileModeAndTime(File& file, uint16_t mode, int64_t seconds, uint32_t nanoseconds) {
    if (!file.IsOpen()) return kFileNotOpen;
    const int fd = FileAccess::Fd(file);
    if (fchmod(fd, mode & kPlainPermissions) != 0) return ErrorOf(errno);
    const timespec times[2] = {{seconds, static_cast<long>(nanoseconds)},
                               {seconds, static_cast<long>(nanoseconds)}};
    if (futimens(fd, times) != 0) return ErrorOf(errno);
    return 0;
}

// The target is stored as text and not looked up, so a link to something that does not exist can
// be made.
int CreateHostLink(std::string_view dosDirectory, std::string_view hostName,
                   std::string_view target, int64_t seconds, uint32_t nanoseconds) {
    const std::string name(hostName);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return kPathNotFound;
    host::FolderFd folder;
    if (const int error = OpenFolder(dosDirectory, folder); error != 0) return error;
    // symlinkat does not replace anything: a name already in use comes back as kFileExists.
    if (symlinkat(std::string(target).c_str(), folder.Get(), name.c_str()) != 0)
        return ErrorOf(errno);
    const timespec times[2] = {{seconds, static_cast<long>(nanoseconds)},
                               {seconds, static_cast<long>(nanoseconds)}};
    // Sets the time of the link itself, not of its target. The result is not used: the link counts
    // as made even if its time could not be set.
    utimensat(folder.Get(), name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return 0;
}

namespace {

// The folder of a DOS directory, opened, with its DOS view.
int OpenFolderView(std::string_view dosDirectory, host::FolderFd& folder, std::string& folderDos,
                   int& drive, std::shared_ptr<const host::DirectoryView>& view) {
    if (const int error = host::OpenDosFolder(dosDirectory, folder, folderDos, drive); error != 0)
        return error;
    // Turning a null view into an error here lets the callers use the view without a check.
    view = host::ViewOf(folder.Get());
    return view == nullptr ? kPathNotFound : 0;
}

}  // namespace

// A return of 0 does not mean the name was found: out.kind tells that, and it keeps its reset
// value when nothing is there.
int LookUpHostName(std::string_view dosDirectory, std::string_view hostName, HostNameAt& out) {
    out = HostNameAt{};
    if (!PlainHostName(hostName)) return kPathNotFound;
    host::FolderFd folder;
    std::string folderDos;
    int drive = 0;
    std::shared_ptr<const host::DirectoryView> view;
    if (const int error = OpenFolderView(dosDirectory, folder, folderDos, drive, view); error != 0)
        return error;
    if (const std::optional<host::Entry> entry = view->FindHost(hostName)) {
        out.kind = entry->directory ? HostNameAt::Kind::Folder : HostNameAt::Kind::File;
        // The folder path already ends in a backslash: "C:\WORK\" and "README.TXT" give
        // "C:\WORK\README.TXT".
        out.dosPath = folderDos + entry->dosName;
        return 0;
    }
    struct stat st {};
    const std::string name(hostName);
    // The view holds only regular files and directories, so whatever is found here is something
    // else, such as a link or a socket.
    if (fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        out.kind = HostNameAt::Kind::Other;
    return 0;
}

int MakeHostFolder(std::string_view dosDirectory, std::string_view hostName, std::string& dosPath) {
    if (!PlainHostName(hostName)) return kPathNotFound;
    host::FolderFd folder;
    std::string folderDos;
    int drive = 0;
    std::shared_ptr<const host::DirectoryView> view;
    if (const int error = OpenFolderView(dosDirectory, folder, folderDos, drive, view); error != 0)
        return error;
    const std::string name(hostName);
    // A link of that name is not in the view; mkdirat reports it below as EEXIST.
    if (view->FindHost(name)) return kFileExists;
    // An injected fault takes the place of the system call, and errno is then not consulted. The
    // loop runs again only when the critical-error handler asks for a retry.
    for (;;) {
        const int injected = host::InjectedErrno(drive, host::ErrnoUse::Modify);
        if (injected == 0 && mkdirat(folder.Get(), name.c_str(), 0777) == 0) break;
        if (injected == 0 && errno == EEXIST) return kFileExists;
        bool retry = false;
        const int error =
            host::FailureOf(injected != 0 ? injected : errno, host::ErrnoUse::Modify, retry);
        if (!retry) return error;
    }
    // Both notes come before the view is fetched again: the view held so far predates the folder,
    // and the DOS name has to come from one that includes it.
    host::NoteAdded(folder.Get(), name, true);
    host::NoteMadeFolder(folder.Get(), name);
    const std::shared_ptr<const host::DirectoryView> now = host::ViewOf(folder.Get());
    const std::optional<host::Entry> entry = now ? now->FindHost(name) : std::nullopt;
    if (!entry) return kAccessDenied;  // no DOS view of it: it could not be named
    dosPath = folderDos + entry->dosName;
    return 0;
}

// Judges by shape alone, without the folder: true means the pair is possible, not that the folder
// shows this name now.
bool CouldBeDosViewOf(std::string_view hostName, std::string_view dosName) {
    if (const std::optional<std::string> plain = host::PlainDosName(hostName))
        if (*plain == dosName) return true;
    // An alias: the prefix, '~' and four hash characters (or '~' and seven after many clashes),
    // then the extension. The hash is not recomputed: a clash may have moved it.
    const std::string first = host::AliasOf(hostName, 0);
    // For "LON~RPHM.TEX" the tilde is at 3 and the dot at 8, which gives the prefix "LON" and the
    // extension ".TEX".
    const size_t tilde = first.find('~');
    const size_t dot = first.find('.', tilde);
    const std::string prefix = first.substr(0, tilde);
    const std::string extension = dot == std::string::npos ? std::string() : first.substr(dot);
    const auto hashed = [&](std::string_view head, size_t digits) {
        // Checking the exact length first keeps the indexing below in range. For "LON", 4 digits
        // and ".TEX" it is 3 + 1 + 4 + 4 = 12.
        if (dosName.size() != head.size() + 1 + digits + extension.size()) return false;
        if (dosName.substr(0, head.size()) != head || dosName[head.size()] != '~') return false;
        if (dosName.substr(head.size() + 1 + digits) != extension) return false;
        const std::string_view hash = dosName.substr(head.size() + 1, digits);
        return std::all_of(hash.begin(), hash.end(),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
    };
    return hashed(prefix, 4) || hashed("", 7);
}

}  // namespace zeb::os
