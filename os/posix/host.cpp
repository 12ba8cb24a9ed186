// host.cpp — descriptors, directory views, DOS path resolution, critical-error retries, faults.
#include "os/posix/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <utility>

#include "os/critical.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/posix/folders.h"
#include "os/posix/names.h"

namespace zeb::os::host {
namespace {

// What is known of one directory: its times and its listing. The view is shared, so a caller's
// copy outlives a clearing of the cache; NoteAdded and NoteRemoved patch it in place, which such a
// caller sees.
struct CachedView {
    timespec modified{}, changed{};
    timespec listedAt{};
    bool ours = false;  // the times are those our own last change left
    std::shared_ptr<DirectoryView> view;
};

using ViewKey = std::pair<dev_t, ino_t>;

// Keyed by device and inode rather than path, so a renamed directory keeps its view.
std::map<ViewKey, CachedView>& ViewCache() {
    static std::map<ViewKey, CachedView> cache;
    return cache;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// File system time stamps come from a coarse clock: a listing is trusted later only when the
// directory had not changed for a while when it was taken.
bool SettledBefore(const timespec& stamp, const timespec& listedAt) {
    // Example: a stamp of 4.90 s and a listing at 5.05 s are 150 ms apart, which is settled; a
    // stamp of 4.98 s gives 70 ms, which is not. A stamp later than the listing gives a negative
    // number and is not settled either.
    const int64_t ns =
        (int64_t{listedAt.tv_sec} - stamp.tv_sec) * 1000000000 + (listedAt.tv_nsec - stamp.tv_nsec);
    return ns > 100000000;
}

// Lists regular files and folders. Links, devices and the like are left out, so they have no DOS
// name and no path can lead through them. Returns null when the directory cannot be read.
std::shared_ptr<DirectoryView> ReadView(int directoryFd) {
    // closedir closes the descriptor handed to fdopendir, and directoryFd still belongs to the
    // caller, so a duplicate is used.
    const int fd = fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return nullptr;
    }
    // The duplicate shares its read position with directoryFd. After an earlier listing that
    // stands at the end, and without this step the directory would look empty.
    rewinddir(dir);
    auto view = std::make_shared<DirectoryView>();
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = d->d_type;
        // Some file systems do not report the type in the listing. The link itself is examined,
        // not its target, and an entry that vanished meanwhile is passed over.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(directoryFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISREG(st.st_mode) ? DT_REG : (S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN);
        }
        if (type == DT_DIR) view->directories.emplace(name);
        if (type == DT_REG || type == DT_DIR) names.emplace_back(name);
    }
    closedir(dir);
    // The names are handed over together, since a DOS name can depend on the other names in the
    // folder, as with case twins.
    view->names = FolderNames(names);
    return view;
}

// The cached view of a directory, when there is one; key gets the directory's identity.
CachedView* CachedFor(int directoryFd, struct stat& st) {
    // Null means either that the directory could not be examined or that it has no entry; in the
    // second case st is filled in.
    if (fstat(directoryFd, &st) != 0) return nullptr;
    auto& cache = ViewCache();
    const auto it = cache.find(ViewKey{st.st_dev, st.st_ino});
    return it == cache.end() ? nullptr : &it->second;
}

// Views are let go all at once when there are too many or they name too many entries.
constexpr size_t kMaxViews = 4096;
constexpr size_t kMaxViewNames = size_t{1} << 18;

void Remember(const ViewKey& key, const CachedView& entry) {
    static size_t names = 0;
    auto& cache = ViewCache();
    const size_t count = entry.view->names.Views().size();
    // The limits are checked before the new entry goes in, so that entry stays even when it alone
    // exceeds them. Clearing makes CachedView pointers invalid, but views still in use live on
    // through their shared pointers.
    if (cache.size() >= kMaxViews || names + count > kMaxViewNames) {
        cache.clear();
        names = 0;
    }
    names += count;
    cache[key] = entry;
}

// After a change of ours the directory's new times (st, taken after it) stand for the patched
// view.
void TakeTimes(CachedView& c, const struct stat& st) {
    c.modified = st.st_mtim;
    c.changed = st.st_ctim;
    // Spares the view the settling check in ViewOf; otherwise the directory would be listed anew
    // for a while after each change of the program's own.
    c.ours = true;
}

// The parts point into path, whose text must outlive them. Empty parts are dropped, so "A\\B\"
// with a doubled and a trailing backslash still gives A and B.
std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const size_t end = path.find('\\');
        const std::string_view part = path.substr(0, end);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return parts;
}

std::string JoinHost(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test a move onto itself would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) close(fd_);
}

// The caller owns the result and may close it without touching the kept folder. It is invalid when
// this one is, or when no descriptor can be had.
UniqueFd FolderFd::Duplicate() const {
    return UniqueFd(Valid() ? fcntl(Get(), F_DUPFD_CLOEXEC, 0) : -1);
}

// Goes from the DOS name to the host name and then through FindHost, so both lookups build the
// entry in one place.
std::optional<Entry> DirectoryView::Find(const std::string& dosName) const {
    const std::string* host = names.HostNameOf(dosName);
    return host == nullptr ? std::nullopt : FindHost(*host);
}

std::optional<Entry> DirectoryView::FindHost(std::string_view hostName) const {
    const std::string* dos = names.DosNameOf(hostName);
    if (dos == nullptr) return std::nullopt;
    std::string host(hostName);
    const bool directory = directories.count(host) != 0;
    return Entry{std::move(host), *dos, directory};
}

std::shared_ptr<const DirectoryView> ViewOf(int directoryFd) {
    struct stat st {};
    if (CachedView* c = CachedFor(directoryFd, st); c != nullptr && c->view != nullptr) {
        // Equal times alone are not enough: a change within the same clock tick as the listing
        // leaves them equal. The view is used again when the times are our own or had settled
        // before it was listed.
        if (SameTime(c->modified, st.st_mtim) && SameTime(c->changed, st.st_ctim) &&
            (c->ours ||
             (SettledBefore(st.st_mtim, c->listedAt) && SettledBefore(st.st_ctim, c->listedAt))))
            return c->view;
    }
    if (fstat(directoryFd, &st) != 0) return nullptr;
    CachedView entry;
    // Times and clock are taken before the directory is read. A change during the reading then
    // gives the directory other times than those stored, and the next call lists it again; taken
    // afterwards, they would make a stale view look current.
    clock_gettime(CLOCK_REALTIME, &entry.listedAt);
    entry.modified = st.st_mtim;
    entry.changed = st.st_ctim;
    entry.view = ReadView(directoryFd);
    if (entry.view == nullptr) return nullptr;
    Remember(ViewKey{st.st_dev, st.st_ino}, entry);
    return entry.view;
}

// To be called right after the folder was made: it stores an empty view without listing anything.
// This also replaces an entry left by a removed directory whose inode number is used again.
void NoteMadeFolder(int directoryFd, const std::string& hostName) {
    struct stat st {};
    if (fstatat(directoryFd, hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
        return;
    CachedView entry;
    clock_gettime(CLOCK_REALTIME, &entry.listedAt);
    entry.modified = st.st_mtim;
    entry.changed = st.st_ctim;
    entry.ours = true;
    entry.view = std::make_shared<DirectoryView>();
    Remember(ViewKey{st.st_dev, st.st_ino}, entry);
}

void NoteAdded(int directoryFd, const std::string& hostName, bool directory) {
    struct stat st {};
    // Examines the directory after the change, so st holds the times the patched view is to carry.
    // Where nothing is cached there is nothing to patch; the next ViewOf lists the directory.
    CachedView* c = CachedFor(directoryFd, st);
    if (c == nullptr || c->view == nullptr) return;
    if (c->view->names.Add(hostName) && directory) c->view->directories.insert(hostName);
    TakeTimes(*c, st);
}

void NoteRemoved(int directoryFd, const std::string& hostName) {
    struct stat st {};
    CachedView* c = CachedFor(directoryFd, st);
    if (c == nullptr || c->view == nullptr) return;
    if (c->view->names.Remove(hostName)) c->view->directories.erase(hostName);
    TakeTimes(*c, st);
}

void ForgetViews() {
    ViewCache().clear();
    // Kept folders go too, so that the next path is resolved from the drive root with fresh
    // listings.
    ForgetKeptFolders();
}

const DriveMapping* Mapping(int drive) {
    if (drive < 1 || drive > 26) return nullptr;
    const DriveMapping& m = CurrentPlatformConfig().drives[drive - 1];
    return m.hostRoot.empty() ? nullptr : &m;
}

// Gives 1 to 26 for A to Z in either case ("c:\X" gives 3), and 0 when the path does not start
// with a drive.
int DriveOfPath(std::string_view dosPath) {
    if (dosPath.size() < 2 || dosPath[1] != ':') return 0;
    const char c = DosUpper(dosPath[0]);
    return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0;
}

bool RetryAfterCritical(int code) {
    const CriticalHandler handler = GetCriticalErrorHandler();
    return handler != nullptr && handler(code) == CriticalAnswer::Retry;
}

// A critical failure returns its code even when the handler chose to retry, so the caller has to
// look at retry before it uses the result. An ordinary failure does not ask the handler.
int FailureOf(int errnoValue, ErrnoUse use, bool& retry) {
    const DosFailure f = DosFailureOf(errnoValue, use);
    if (f.critical < 0) {
        retry = false;
        return f.error;
    }
    retry = RetryAfterCritical(f.critical);
    return kCriticalErrorBase + f.critical;
}

int OpenDriveRoot(int drive, UniqueFd& out) {
    for (;;) {
        // Looked up anew on each round, because the handler that asked for a retry may have
        // changed the mapping.
        const DriveMapping* m = Mapping(drive);
        if (m == nullptr) return kInvalidDrive;
        const int fd = open(m->hostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            out = UniqueFd(fd);
            return 0;
        }
        // A missing root counts as a drive that is not ready, which the handler may retry; other
        // failures are returned at once.
        if (errno != ENOENT && errno != ENOTDIR) return DosFailureOf(errno, ErrnoUse::Lookup).error;
        if (!RetryAfterCritical(kCritDriveNotReady)) return kCriticalErrorBase + kCritDriveNotReady;
    }
}

std::string Location::HostPath() const {
    if (IsRoot()) return hostDirectory;
    // Without an entry the path is the one a new file of this name would get.
    return JoinHost(hostDirectory, entry ? entry->hostName : HostNameOf(name));
}

// Finds the folder that holds the last component, and its entry there. A missing last component is
// no error: the result is 0 with an empty entry, which lets a caller create it. A missing folder
// on the way gives kPathNotFound.
int Locate(std::string_view dosPath, Location& out) {
    out = Location{};
    const std::optional<std::string> full = FullPath(dosPath);
    if (!full) return kInvalidDrive;
    out.drive = DriveOfPath(*full);
    // The first three characters are the drive, the colon and the backslash.
    const std::vector<std::string_view> parts = Components(std::string_view(*full).substr(3));
    const size_t count = parts.size();
    // The DOS path of the folder each prefix names ("C:\", "C:\A\", ...) as far as the names
    // are valid; the first invalid one ends the walk there. The folders' part is kept for the
    // next call, which mostly names the same folder.
    struct Prefix {
        std::string text;  // the full path up to its last component
        std::vector<std::string> names;
        std::string keys;
        std::vector<size_t> keyEnd;
    };
    static Prefix last;
    const std::string_view folders =
        count == 0 ? std::string_view(*full)
                   : std::string_view(*full).substr(
                         0, static_cast<size_t>(parts.back().data() - full->data()));
    if (last.keyEnd.empty() || last.text != folders) {
        last.text = folders;
        last.names.clear();
        last.keys = full->substr(0, 3);
        // For C:\A\B\X.TXT keys becomes "C:\A\B\" and keyEnd 3, 5, 7: the first keyEnd[d]
        // characters are the key of the folder d levels below the root.
        last.keyEnd.assign(1, last.keys.size());
        for (size_t i = 0; i + 1 < count; ++i) {
            std::optional<std::string> name = NormalizeDosName(parts[i]);
            // Leaves valid below count, and the walk further down stops at that component.
            if (!name) break;
            last.keys += *name + "\\";
            last.keyEnd.push_back(last.keys.size());
            last.names.push_back(std::move(*name));
        }
    }
    // The names as far as they are valid: the folders' (kept from the last call) and the last.
    std::optional<std::string> lastName;
    if (count > 0 && last.names.size() + 1 == count) lastName = NormalizeDosName(parts.back());
    const size_t valid = last.names.size() + (lastName ? 1 : 0);
    // Read in place; copied before a critical-error handler may resolve a path of its own.
    const Prefix* use = &last;
    Prefix copied;
    const auto nameAt = [&](size_t i) -> const std::string& {
        return i < use->names.size() ? use->names[i] : *lastName;
    };
    const auto key = [&](size_t depth) {
        return depth < use->keyEnd.size() ? use->keys.substr(0, use->keyEnd[depth])
                                          : use->keys + *lastName + "\\";
    };
    // The same as key, looked up in place where the key is kept.
    std::string made;
    // A key that has to be put together lies in made, so its view holds until the next such call.
    // Each one here is used up by a single lookup.
    const auto keyView = [&](size_t depth) -> std::string_view {
        if (depth < use->keyEnd.size())
            return std::string_view(use->keys).substr(0, use->keyEnd[depth]);
        made = key(depth);
        return made;
    };
    // Comes before the first lookup: the lookups below, and the one in OpenFolder afterwards, take
    // what is kept as current.
    CheckKeptFolders();
    // A folder kept open: the path names it, or it holds the path or a folder on its way.
    if (count > 0 && valid == count) {
        // When the folder and its parent are both kept, the entry is put together from them and
        // the parent need not be listed.
        if (const KeptFolder* self = KeptFolderAt(keyView(count))) {
            if (const KeptFolder* parent = KeptFolderAt(keyView(count - 1))) {
                out.directory = parent->fd;
                out.hostDirectory = parent->hostPath;
                out.dosDirectory = key(count - 1);
                out.name = nameAt(count - 1);
                out.entry = Entry{self->hostName, self->dosName, true};
                return 0;
            }
        }
    }
    // Begins with the folder holding the last component and goes up: for C:\A\B\X.TXT the depths
    // tried are 2 and 1, and 0 is the drive root. Invalid names lower the start.
    size_t depth = std::min(count == 0 ? 0 : count - 1, valid);
    for (; depth > 0; --depth) {
        if (const KeptFolder* kept = KeptFolderAt(keyView(depth))) {
            out.directory = kept->fd;
            out.hostDirectory = kept->hostPath;
            break;
        }
    }
    if (depth == 0) {
        if (const KeptFolder* root = KeptFolderAt(keyView(0))) {
            out.directory = root->fd;
        } else {
            copied = last;
            // The handler may call Locate, which overwrites last. The lambdas read through use, so
            // from here on they see the copy.
            use = &copied;
            UniqueFd fd;
            if (const int error = OpenDriveRoot(out.drive, fd); error != 0) return error;
            out.directory = KeepDriveRoot(out.drive, key(0), std::move(fd));
        }
        out.hostDirectory = Mapping(out.drive)->hostRoot;
    }
    out.dosDirectory = key(depth);
    for (size_t i = depth; i < count; ++i) {
        // Checked during the walk, so a drive that is not ready or a missing folder ahead of the
        // bad name is reported first.
        if (i >= valid) return kPathNotFound;
        const std::shared_ptr<const DirectoryView> view = ViewOf(out.directory.Get());
        if (view == nullptr) return kPathNotFound;
        std::optional<Entry> entry = view->Find(nameAt(i));
        if (i + 1 == count) {
            out.name = nameAt(i);
            out.entry = std::move(entry);
            return 0;
        }
        // A file in the middle of a path ends the walk like a missing folder.
        if (!entry || !entry->directory) return kPathNotFound;
        // The entry may have changed since it was listed. O_NOFOLLOW makes the open fail if a link
        // has taken its place, so the walk does not leave the drive.
        UniqueFd fd(openat(out.directory.Get(), entry->hostName.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.Valid()) return errno == EACCES ? kAccessDenied : kPathNotFound;
        out.directory =
            KeepFolder(key(i), key(i + 1), entry->hostName, entry->dosName, std::move(fd));
        out.hostDirectory = JoinHost(out.hostDirectory, entry->hostName);
        out.dosDirectory = key(i + 1);
    }
    // Reached when the path has no components, that is for the drive root itself; a longer path
    // returns inside the loop.
    return 0;
}

int OpenFolder(const Location& at, FolderFd& out) {
    if (at.IsRoot()) {
        out = at.directory;
        return 0;
    }
    if (!at.entry || !at.entry->directory) return kPathNotFound;
    // Built from the entry's own DOS name, the same name KeepFolder is given below.
    const std::string key = at.dosDirectory + at.entry->dosName + "\\";
    if (const KeptFolder* kept = KeptFolderAt(key)) {
        out = kept->fd;
        return 0;
    }
    UniqueFd fd(openat(at.directory.Get(), at.entry->hostName.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) return errno == EACCES ? kAccessDenied : kPathNotFound;
    out = KeepFolder(at.dosDirectory, key, at.entry->hostName, at.entry->dosName, std::move(fd));
    return 0;
}

int OpenDosFolder(std::string_view dosDirectory, FolderFd& folder, std::string& dosPath,
                  int& drive) {
    struct Last {
        std::string asked, key;
        FolderFd fd;  // held, so that its number is not another folder's meanwhile
        int drive = 0;
    };
    static Last last;
    // Only a full path means the same folder whatever the current directory.
    const bool full = dosDirectory.size() >= 3 && dosDirectory[1] == ':' && dosDirectory[2] == '\\';
    // A shortcut for calls that name the same folder again and again: it skips Locate when the
    // remembered key still leads to the same kept folder.
    if (full && last.fd.Valid() && dosDirectory == last.asked) {
        CheckKeptFolders();
        // Comparing numbers works because last.fd is still held: a folder let go and kept anew
        // under this key must have another number.
        if (const KeptFolder* kept = KeptFolderAt(last.key);
            kept != nullptr && kept->fd.Get() == last.fd.Get()) {
            folder = kept->fd;
            dosPath = last.key;
            drive = last.drive;
            return 0;
        }
    }
    // Cleared before resolving, so a failure leaves nothing remembered and the old descriptor is
    // not held on to.
    last = Last{};
    Location at;
    if (const int error = Locate(dosDirectory, at); error != 0) return error;
    if (const int error = OpenFolder(at, folder); error != 0) return error;
    dosPath = at.IsRoot() ? at.dosDirectory : at.dosDirectory + at.entry->dosName + "\\";
    drive = at.drive;
    // Remembered just when the folder is really kept. One that is not kept is not watched either,
    // and a later rename would go unnoticed.
    if (const KeptFolder* kept = full ? KeptFolderAt(dosPath) : nullptr;
        kept != nullptr && kept->fd.Get() == folder.Get())
        last = Last{std::string(dosDirectory), dosPath, folder, drive};
    return 0;
}

// Works from the location alone, without looking at the disk, so it can be called once the folder
// is gone. The drive root is left as it is.
void FolderGone(const Location& at) {
    if (at.IsRoot()) return;
    ForgetFolderTree(at.dosDirectory + (at.entry ? at.entry->dosName : at.name) + "\\");
}

Fault& InjectedFault() {
    static Fault fault;
    return fault;
}

// A result of 0 means no fault, and the real call goes ahead. Write protection also hits changes
// such as ErrnoUse::Modify, which a plain write error spares.
int InjectedErrno(int drive, ErrnoUse use) {
    const Fault& f = InjectedFault();
    if (f.kind == FaultKind::None || f.drive != drive) return 0;
    switch (f.kind) {
        case FaultKind::WriteError:
            return use == ErrnoUse::Write ? EIO : 0;
        case FaultKind::ReadError:
            return use == ErrnoUse::Read ? EIO : 0;
        case FaultKind::CriticalWriteProtect:
            return use == ErrnoUse::Write || use == ErrnoUse::Modify ? EROFS : 0;
        default:
            return 0;
    }
}

uint32_t InjectedWriteLimit(int drive, uint32_t count) {
    Fault& f = InjectedFault();
    if (f.kind != FaultKind::DiskFullAfter || f.drive != drive) return count;
    // With 10 bytes left, two writes of 8 get 8 and then 2, and later ones get 0. The count goes
    // down on each call, so it must be asked once per write.
    const uint32_t allowed = f.bytesLeft < count ? static_cast<uint32_t>(f.bytesLeft) : count;
    f.bytesLeft -= allowed;
    return allowed;
}

uint32_t DosTimeOf(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) return PackDosTime(DosDateTime{});
    DosDateTime d{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
    if (d.year < 1980) d = DosDateTime{};
    // The packed year has seven bits counted from 1980, so 2107 is the last; seconds are stored in
    // steps of two, hence 58.
    if (d.year > 2107) d = DosDateTime{2107, 12, 31, 23, 59, 58};
    return PackDosTime(d);
}

int64_t HostTimeOf(uint32_t dosTime) {
    const DosDateTime d = UnpackDosTime(dosTime);
    struct tm local {};
    local.tm_year = d.year - 1900;
    // A packed date may hold month 0 or day 0, which mktime would carry back into the year or
    // month before; they are taken as 1.
    local.tm_mon = std::clamp(d.month, 1, 12) - 1;
    local.tm_mday = std::clamp(d.day, 1, 31);
    local.tm_hour = d.hour;
    local.tm_min = d.minute;
    local.tm_sec = d.second;
    // Lets mktime find out whether summer time applied on that date.
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

// Goes on after short writes and interruptions. On any other failure it stops without telling the
// caller; a reader of the directory state notices by the missing end line.
void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace zeb::os::host
