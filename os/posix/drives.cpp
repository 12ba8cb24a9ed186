// drives.cpp — the drive table on the host: current drive and directory, directories, free space.
#include "os/drives.h"

#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "os/codepage.h"
#include "os/config.h"
#include "os/dos.h"
#include "os/posix/host.h"
#include "os/posix/names.h"

namespace zeb::os {
namespace {

// Presents host directories as DOS drives and keeps a current drive plus one remembered directory
// per drive. The state sits in one shared object; a query first compares it with the host's
// working directory, which other code may have moved, and rebuilds it when the two differ. Host
// paths become DOS paths by choosing the mapped root that covers them and translating the rest one
// component at a time; DOS paths go the other way through host::Locate. Creating and removing
// directories repeats while the failure handler asks for a retry, and successes are reported to
// the host layer.
constexpr uint32_t kClusterSize = 512;

// What Sync last learned about the host's working directory, plus the DOS directories remembered
// for drives that are not current. CurrentDirectory and SetCurrentDrive read it after a Sync;
// EnterDirectory writes it directly.
struct DriveState {
    // While false, the next Sync rebuilds the state even if a steady guard is alive.
    bool synced = false;
    int steady = 0;       // SteadyCurrentDirectory guards alive
    std::string hostCwd;  // the host directory the state was taken for
    int current = kDriveC;
    // With 27 slots, drive numbers 1 to 26 index the array without subtracting one.
    std::array<std::string, 27> directories;  // "C:\WORK" per drive; empty = its root
};

DriveState& State() {
    static DriveState state;
    return state;
}

// Drive 1 gives "A:\" and drive 3 gives "C:\". The drive must be in 1 to 26, as nothing here
// checks it.
std::string RootOf(int drive) { return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\"; }

// The buffer doubles as long as getcwd answers ERANGE, so paths longer than PATH_MAX still come
// back whole. Another failure, such as a working directory that was deleted, gives an empty
// string.
std::string HostCwd() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// Resolves symbolic links. A path that realpath cannot resolve comes back unchanged, so it can
// still be compared as text. realpath allocates its result, hence the free.
std::string Canonical(const std::string& hostPath) {
    char* real = realpath(hostPath.c_str(), nullptr);
    if (real == nullptr) return hostPath;
    std::string out = real;
    free(real);
    return out;
}

// Length of the host path prefix a root covers, 0 when it does not cover the path.
size_t CoveredLength(const std::string& root, const std::string& path) {
    // "/" needs its own case: the test below expects a slash right after the root, and "/home" has
    // an 'h' there.
    if (root == "/") return 1;
    if (path.compare(0, root.size(), root) != 0) return 0;
    // A match must end at a component boundary. Root "/home/u" covers "/home/u/x" with length 7,
    // but not "/home/user", where the character at index 7 is 's'.
    if (path.size() != root.size() && path[root.size()] != '/') return 0;
    return root.size();
}

// The drive whose root is the longest prefix of an absolute host path; ties go to the
// preferred drive, then to the lowest letter. rest gets the path below the root.
int DriveCovering(const std::string& path, int preferred, std::string& rest) {
    int best = 0;
    size_t bestLength = 0;
    for (int drive = 1; drive <= 26; ++drive) {
        const DriveMapping* m = host::Mapping(drive);
        if (m == nullptr) continue;
        // Both spellings are tried because getcwd reports a path with links resolved, while the
        // configured root may run through a link.
        for (const std::string& root : {m->hostRoot, Canonical(m->hostRoot)}) {
            const size_t length = CoveredLength(root, path);
            if (length == 0) continue;
            // The strict comparison leaves a tie with the lower letter found earlier, unless this
            // drive is the preferred one. With C at "/home/u" and D at "/", the path
            // "/home/u/work" scores 7 against 1, so C wins.
            if (length > bestLength || (length == bestLength && drive == preferred)) {
                best = drive;
                bestLength = length;
            }
        }
    }
    // Depending on the root, rest starts with a slash ("/work" below "/home/u") or without one
    // ("etc" below "/"). HostComponents drops empty parts, so both forms serve.
    rest = best == 0 ? std::string{} : path.substr(bestLength);
    return best;
}

// Works on the text alone: "/a/./b/../c" gives "a" and "c". A ".." with nothing left to remove is
// ignored, so the result cannot climb above its start. Links are not consulted.
std::vector<std::string> HostComponents(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const size_t end = path.find('/');
        const std::string_view part = path.substr(0, end);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return parts;
}

// DOS path of host components below a drive root; the last one may be missing when
// allowMissingLast (it then needs a plain 8.3 name).
std::optional<std::string> DosPathBelow(int drive, const std::vector<std::string>& parts,
                                        bool allowMissingLast) {
    // Walks down from the drive root one open directory at a time, since the DOS name of a host
    // name depends on the directory that holds it. With no parts the result is just the root.
    host::UniqueFd directory;
    if (host::OpenDriveRoot(drive, directory) != 0) return std::nullopt;
    std::string dos = RootOf(drive);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::shared_ptr<const host::DirectoryView> view = host::ViewOf(directory.Get());
        if (view == nullptr) return std::nullopt;
        const std::optional<host::Entry> entry = view->FindHost(parts[i]);
        const bool last = i + 1 == parts.size();
        // The root already ends in a backslash, so a separator is needed only from the second
        // component on.
        if (i > 0) dos += '\\';
        if (!entry) {
            // Only the final component may be absent; a missing directory in the middle leaves
            // nothing to walk into.
            if (!last || !allowMissingLast) return std::nullopt;
            const std::optional<std::string> plain = host::PlainDosName(parts[i]);
            if (!plain) return std::nullopt;
            return dos + *plain;
        }
        dos += entry->dosName;
        // The last component may be a file, so it is named but not opened.
        if (last) break;
        if (!entry->directory) return std::nullopt;
        // O_NOFOLLOW and O_DIRECTORY make the open fail if the name has become a link or a file
        // since the view was taken, so the walk stays on real directories.
        const int fd = openat(directory.Get(), entry->hostName.c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        directory = host::UniqueFd(fd);
    }
    return dos;
}

// Brings the state in line with the host's current directory when that changed behind us.
void Sync() {
    DriveState& s = State();
    // A living guard freezes the state once it has been taken, even if the host's directory moves
    // meanwhile. Before the first sync there is nothing to freeze, so the work goes on.
    if (s.synced && s.steady > 0) return;
    const std::string cwd = HostCwd();
    if (s.synced && cwd == s.hostCwd) return;
    // Set before the translation, so a directory without a DOS path is remembered as such and not
    // looked up again until the working directory changes.
    s.synced = true;
    s.hostCwd = cwd;
    std::string rest;
    const int drive = DriveCovering(cwd, s.current, rest);
    // No mapped root covers the working directory, so drive C at its root stands in for it. The
    // host's directory itself is not moved.
    if (drive == 0) {
        s.current = kDriveC;  // at its root, as a child started here sees it
        s.directories[kDriveC].clear();
        return;
    }
    const std::optional<std::string> dos = DosPathBelow(drive, HostComponents(rest), false);
    s.current = drive;
    // A directory that is on the drive but has no DOS path is recorded as empty, which
    // CurrentDirectory reports as the drive's root.
    s.directories[drive] = dos ? *dos : std::string{};
}

// Moves the host's current directory into an open directory and records its DOS path.
int EnterDirectory(int drive, int directoryFd, std::string dosPath) {
    // Entering by descriptor reaches the very directory the caller opened, even if its name was
    // changed in between. On failure the state is left as it was.
    if (fchdir(directoryFd) != 0) return host::DosFailureOf(errno, host::ErrnoUse::Lookup).error;
    DriveState& s = State();
    s.synced = true;
    // Read back from the host so that the next Sync finds equal strings and keeps the DOS path
    // recorded here, without translating it again.
    s.hostCwd = HostCwd();
    s.current = drive;
    s.directories[drive] = std::move(dosPath);
    return 0;
}

// nftw hands its callback no user data, so the sum has to live outside. FreeBytes resets it before
// each walk, and two walks must not overlap.
uint64_t usedClusterBytes = 0;

int CountFile(const char*, const struct stat* st, int type, FTW*) {
    if (type == FTW_F && S_ISREG(st->st_mode)) {
        const uint64_t size = static_cast<uint64_t>(st->st_size);
        // Rounds up to whole clusters: 513 bytes count as 1024, an empty file as 0. Directories
        // add nothing. The zero returned below tells nftw to carry on.
        usedClusterBytes += (size + kClusterSize - 1) / kClusterSize * kClusterSize;
    }
    return 0;
}

// Sizes from 2 GiB up are reported as 2147483647, since the signed result could otherwise turn
// negative and look like the -1 of an unmapped drive.
int32_t ClampToInt32(uint64_t bytes) {
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(bytes);
}

}  // namespace

namespace host {

void DriveTableChanged() {
    // Guards that are alive will still decrement the counter when they end. Resetting it with the
    // rest would take it below zero.
    const int steady = State().steady;
    State() = DriveState{};
    State().steady = steady;
    ForgetViews();
}

}  // namespace host

PlatformConfig DefaultPlatformConfig() {
    PlatformConfig config;
    std::string home;
    // A relative HOME is passed over in favour of the user database, because a drive root has to
    // be an absolute path.
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') home = env;
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
            home = pw->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // Trailing slashes are gone by now, which CoveredLength relies on: with a root "/home/u/" it
    // would look for the next slash one character too late. The drives array counts from 0, drive
    // numbers from 1.
    config.drives[kDriveC - 1].hostRoot = home.empty() ? "/" : home;
    config.drives[kDriveD - 1].hostRoot = "/";
    return config;
}

bool DriveMapped(int drive) { return host::Mapping(drive) != nullptr; }

// Zero stands for an unmapped drive as well as for one without an emulated capacity; callers that
// must tell them apart ask DriveMapped.
uint32_t FloppyCapacity(int drive) {
    const DriveMapping* m = host::Mapping(drive);
    return m == nullptr ? 0 : m->floppyCapacity;
}

// Returns -1 for an unmapped drive and 0 when the space cannot be used or measured.
int32_t FreeBytes(int drive) {
    const DriveMapping* m = host::Mapping(drive);
    if (m == nullptr) return -1;
    if (access(m->hostRoot.c_str(), W_OK) != 0) return 0;
    if (host::InjectedErrno(drive, host::ErrnoUse::Modify) == EROFS) return 0;  // write-protected
    // An emulated floppy has its stated capacity less the clusters of the files below its root,
    // whatever the host disk has free. With 1474560 bytes and files of 513 and 100 bytes, 1536 are
    // used and 1473024 remain.
    if (m->floppyCapacity != 0) {
        usedClusterBytes = 0;
        // FTW_PHYS keeps the walk from following links, so their targets are not counted. A walk
        // that fails reports a full disk.
        if (nftw(m->hostRoot.c_str(), CountFile, 16, FTW_PHYS) != 0) return 0;
        return usedClusterBytes >= m->floppyCapacity
                   ? 0
                   : ClampToInt32(m->floppyCapacity - usedClusterBytes);
    }
    struct statvfs fs {};
    if (statvfs(m->hostRoot.c_str(), &fs) != 0 || (fs.f_flag & ST_RDONLY) != 0) return 0;
    // f_bavail leaves out blocks reserved for privileged users and is counted in units of
    // f_frsize. The cast makes the product 64 bits wide before it is clamped.
    return ClampToInt32(static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize);
}

int CurrentDrive() {
    Sync();
    return State().current;
}

int SetCurrentDrive(int drive) {
    if (!DriveMapped(drive)) return kInvalidDrive;
    Sync();
    // A copy, because ChangeDirectory works on a view of the text while EnterDirectory overwrites
    // this very slot.
    const std::string remembered = State().directories[drive];
    // ChangeDirectory also makes the drive of its path current, which is what switches drives
    // here. If the remembered directory can no longer be entered, the drive's root is tried.
    if (!remembered.empty() && ChangeDirectory(remembered) == 0) return 0;
    return ChangeDirectory(RootOf(drive));
}

std::string CurrentDirectory(int drive) {
    Sync();
    // Drive 0 asks for the current drive. Numbers outside 1 to 26 get "C:\" and never reach the
    // array.
    if (drive == 0) drive = State().current;
    if (drive < 1 || drive > 26) return RootOf(kDriveC);
    const std::string& dir = State().directories[drive];
    return dir.empty() ? RootOf(drive) : dir;
}

// Syncs first, so the frozen state is the one valid when the guard begins. Guards nest by
// counting. ChangeDirectory still takes effect under a guard, as EnterDirectory writes the state
// itself.
SteadyCurrentDirectory::SteadyCurrentDirectory() {
    Sync();
    ++State().steady;
}

SteadyCurrentDirectory::~SteadyCurrentDirectory() { --State().steady; }

int ChangeDirectory(std::string_view path) {
    if (path.empty()) return kPathNotFound;
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    // A root has no entry of its own to open; Locate has already left its descriptor in the
    // location.
    if (at.IsRoot()) return EnterDirectory(at.drive, at.directory.Get(), RootOf(at.drive));
    host::FolderFd fd;
    if (const int error = host::OpenFolder(at, fd); error != 0) return error;
    // No separator is added between the two parts, so dosDirectory has to end in a backslash.
    return EnterDirectory(at.drive, fd.Get(), at.dosDirectory + at.entry->dosName);
}

int MakeDirectory(std::string_view path) {
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    if (at.IsRoot() || at.entry) return kAccessDenied;
    for (;;) {
        // An injected fault takes the place of the host call, which is then not made. It is asked
        // for again on each retry, so a fault that has ended lets the next round through.
        int injected = host::InjectedErrno(at.drive, host::ErrnoUse::Modify);
        if (injected == 0 &&
            mkdirat(at.directory.Get(), host::HostNameOf(at.name).c_str(), 0777) == 0) {
            host::NoteAdded(at.directory.Get(), host::HostNameOf(at.name), true);
            host::NoteMadeFolder(at.directory.Get(), host::HostNameOf(at.name));
            return 0;
        }
        bool retry = false;
        // errno counts only when the host call was really made; after an injected fault it would
        // be left over from something earlier.
        const int error =
            host::FailureOf(injected != 0 ? injected : errno, host::ErrnoUse::Modify, retry);
        if (!retry) return error;
    }
}

int RemoveDirectory(std::string_view path) {
    host::Location at;
    if (const int error = host::Locate(path, at); error != 0) return error;
    if (at.IsRoot()) return 16;  // attempt to remove the current directory
    if (!at.entry || !at.entry->directory) return kPathNotFound;
    // Compares with the directory remembered for that drive, so a directory stays protected even
    // while another drive is current.
    if (at.dosDirectory + at.entry->dosName == CurrentDirectory(at.drive)) return 16;
    for (;;) {
        int injected = host::InjectedErrno(at.drive, host::ErrnoUse::Modify);
        if (injected == 0 &&
            unlinkat(at.directory.Get(), at.entry->hostName.c_str(), AT_REMOVEDIR) == 0) {
            host::NoteRemoved(at.directory.Get(), at.entry->hostName);
            host::FolderGone(at);
            return 0;
        }
        bool retry = false;
        const int error =
            host::FailureOf(injected != 0 ? injected : errno, host::ErrnoUse::Modify, retry);
        if (!retry) return error;
    }
}

std::optional<std::string> DosPathOfHost(std::string_view hostPath) {
    std::string absolute(hostPath);
    if (absolute.empty()) return std::nullopt;
    if (absolute.front() != '/') absolute = HostCwd() + "/" + absolute;
    std::string normal;
    // Removing "." and ".." first lets the root match work on plain text: "/home/u/x/../new.txt"
    // becomes "/home/u/new.txt".
    for (const std::string& part : HostComponents(absolute)) normal += "/" + part;
    if (normal.empty()) normal = "/";
    Sync();
    std::string rest;
    const int drive = DriveCovering(normal, State().current, rest);
    if (drive == 0) return std::nullopt;
    // The last part may be missing, so a file about to be created can be named in DOS terms as
    // well.
    return DosPathBelow(drive, HostComponents(rest), true);
}

std::optional<std::string> HostPathOfDos(std::string_view dosPath) {
    host::Location at;
    if (host::Locate(dosPath, at) != 0) return std::nullopt;
    return at.HostPath();
}

std::optional<SiblingName> SiblingByHostName(std::string_view dosPath, std::string_view extension) {
    host::Location at;
    if (host::Locate(dosPath, at) != 0 || at.IsRoot() || !at.entry) return std::nullopt;
    const std::string& name = at.entry->hostName;
    // The extension is replaced in the host name, not the DOS name: "report.final.txt" with ".bak"
    // gives "report.final.bak", and ".profile" gives ".profile.bak".
    const size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string sibling = stem + std::string(extension);
    const std::shared_ptr<const host::DirectoryView> view = host::ViewOf(at.directory.Get());
    if (view == nullptr) return std::nullopt;
    SiblingName result;
    result.host = at.hostDirectory + (at.hostDirectory == "/" ? "" : "/") + sibling;
    if (const std::optional<host::Entry> entry = view->FindHost(sibling)) {
        result.exists = true;
        result.dos = at.dosDirectory + entry->dosName;
        return result;
    }
    // The sibling does not exist yet, so it is added to a copy of the directory's names to learn
    // which DOS name it would get beside them. The shared view stays unchanged.
    host::FolderNames names = view->names;
    names.Add(sibling);
    const std::string* dosName = names.DosNameOf(sibling);
    if (dosName == nullptr) return std::nullopt;
    result.dos = at.dosDirectory + *dosName;
    return result;
}

// True when Locate knows no entry of this name but the host has one. Links are not followed, so a
// dangling link counts too.
bool HiddenEntryAt(std::string_view dosPath) {
    host::Location at;
    if (host::Locate(dosPath, at) != 0 || at.IsRoot() || at.entry) return false;
    struct stat st {};
    return fstatat(at.directory.Get(), host::HostNameOf(at.name).c_str(), &st,
                   AT_SYMLINK_NOFOLLOW) == 0;
}

namespace host {

int OpenHostFolder(std::string_view hostPath, FolderFd& folder, std::string& name, int& drive) {
    std::string path(hostPath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "a/b/" splits into "a" and "b", "b" into "." and "b", and "/b" into "/" and "b". A bare "/"
    // leaves an empty name, which is refused.
    const std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (name.empty() || name == "." || name == "..") return kPathNotFound;
    // The parent takes the route through DOS terms, so it must lie on a mapped drive. The last
    // name keeps its host spelling and need not be a valid DOS name.
    const std::optional<std::string> dosParent = DosPathOfHost(parent);
    if (!dosParent) return kPathNotFound;
    Location at;
    if (const int error = Locate(*dosParent, at); error != 0) return error;
    drive = at.drive;
    return OpenFolder(at, folder);
}

}  // namespace host

int CreateHostEntry(std::string_view hostPath, bool directory) {
    host::FolderFd folder;
    std::string name;
    int drive = 0;
    if (const int error = host::OpenHostFolder(hostPath, folder, name, drive); error != 0)
        return error;
    const std::shared_ptr<const host::DirectoryView> view = host::ViewOf(folder.Get());
    if (view == nullptr) return kPathNotFound;
    if (view->FindHost(name)) return kFileExists;
    for (;;) {
        const int injected = host::InjectedErrno(drive, host::ErrnoUse::Modify);
        int result = -1;
        if (injected == 0) {
            if (directory) {
                result = mkdirat(folder.Get(), name.c_str(), 0777);
            } else {
                // O_EXCL makes the host refuse a name that appeared after the view was checked, so
                // an existing file is not opened or changed.
                const int fd = openat(folder.Get(), name.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                // A failing close counts as a failure of the creation and leaves its errno for the
                // handling below.
                if (fd >= 0) result = close(fd);
            }
        }
        if (result == 0) {
            host::NoteAdded(folder.Get(), name, directory);
            return 0;
        }
        // The name was taken between the check and the call. That is a plain answer, so it skips
        // the failure handler and its possible retry.
        if (injected == 0 && errno == EEXIST) return kFileExists;
        bool retry = false;
        const int error =
            host::FailureOf(injected != 0 ? injected : errno, host::ErrnoUse::Modify, retry);
        if (!retry) return error;
    }
}

}  // namespace zeb::os
