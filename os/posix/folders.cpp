// folders.cpp — folders kept open between calls, watched so that none is used once moved.
#include "os/posix/folders.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "os/config.h"

namespace zeb::os::host {
namespace {

// Folders kept (each one inotify watch) and, of them, how many hold a descriptor; a kept folder
// without one is opened again below its drive root in one call.
constexpr size_t kMaxKept = 2048;
// Descriptors for kept folders: half of what the process may open, at most 1024.
size_t MaxOpen() {
    static const size_t limit = [] {
        struct rlimit r {};
        if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return size_t{128};
        return std::clamp<size_t>(static_cast<size_t>(r.rlim_cur) / 2, 16, 1024);
    }();
    return limit;
}
// The folder itself moved or went, or an entry of it was removed or renamed or had something
// renamed over it: nothing else can take a folder's place.
// A created entry can change which host name an alias or a case twin stands for.
constexpr uint32_t kWatchMask = IN_MOVE_SELF | IN_DELETE_SELF | IN_CREATE | IN_DELETE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
constexpr uint32_t kSelfEvents = IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kGoneEvents = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

struct Kept {
    KeptFolder folder;      // folder.fd may be closed to make room
    std::string parentKey;  // empty for a root
    std::string rootKey;
    std::string below;  // host path below the drive root ("A/B"); empty for a root
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> children;  // keys of the kept folders inside
    std::list<Kept*>::iterator openAt;  // in State::open while folder.fd holds one (not a root)
    bool ownName = true;   // its host name is its DOS name (ASCII): no other entry can take it
    bool ownNames = true;  // so is every name from the root down
    bool named = true;     // its parent's view was seen to name it since the parent last changed
    std::vector<int> watches;  // its own; for a root also those of the folders above it
    uint64_t used = 0;
};

// What one watch stands for: a kept folder (childName empty), or a folder above a drive root
// whose entry childName leads to the root.
struct Watcher {
    std::string key;
    std::string childName;
};

// Looks a key up by a view of it, without a string made for the look-up.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

struct State {
    bool started = false;
    int inotify = -1;
    uint64_t clock = 0;
    size_t unnamed = 0;  // kept folders with named false
    bool noReopen = false;
    std::list<Kept*> open;  // folders below a root holding a descriptor, least recently used first
    std::unordered_map<std::string, Kept, KeyHash, std::equal_to<>> kept;
    std::unordered_map<int, std::vector<Watcher>> watchers;
};

State& Folders() {
    static State state;
    return state;
}

bool Watching() {
    State& s = Folders();
    if (!s.started) {
        s.started = true;
        s.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return s.inotify >= 0;
}

// File systems whose changes all pass through this kernel, so that a watch sees every one.
bool LocalFileSystem(int fd) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<uint64_t>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
        case F2FS_SUPER_MAGIC:
        case MSDOS_SUPER_MAGIC:
        case EXFAT_SUPER_MAGIC:
        case 0x2FC12FC1:  // zfs
        case 0xCA451A4E:  // bcachefs
        case 0x7366746E:  // ntfs3
            return true;
        default:
            return false;
    }
}

int AddWatch(int fd, const Watcher& watcher) {
    State& s = Folders();
    const int wd = inotify_add_watch(s.inotify, DescriptorPath(fd).c_str(), kWatchMask);
    if (wd >= 0) s.watchers[wd].push_back(watcher);
    return wd;
}

// Removes the watchers of a key from the given watches; a watch nobody needs is taken off.
void DropWatchers(const std::string& key, const std::vector<int>& watches) {
    State& s = Folders();
    for (const int wd : watches) {
        const auto it = s.watchers.find(wd);
        if (it == s.watchers.end()) continue;
        std::erase_if(it->second, [&](const Watcher& w) { return w.key == key; });
        if (it->second.empty()) {
            inotify_rm_watch(s.inotify, wd);
            s.watchers.erase(it);
        }
    }
}

void CloseKept(Kept& k) {
    if (!k.folder.fd.Valid() || k.parentKey.empty()) return;
    Folders().open.erase(k.openAt);
    k.folder.fd = FolderFd();
}

void DropKept(const std::string& key) {
    State& s = Folders();
    const auto it = s.kept.find(key);
    if (it == s.kept.end()) return;
    Kept& k = it->second;
    if (!k.named) --s.unnamed;
    CloseKept(k);
    if (const auto parent = s.kept.find(k.parentKey); parent != s.kept.end())
        std::erase(parent->second.children, key);
    const std::vector<int> watches = std::move(k.watches);
    s.kept.erase(it);
    DropWatchers(key, watches);
}

// A descriptor for a kept folder below a root; the one used longest ago is closed for it.
void Opened(Kept& k, FolderFd fd) {
    State& s = Folders();
    if (s.open.size() >= MaxOpen()) {
        Kept* oldest = s.open.front();
        CloseKept(*oldest);
    }
    k.folder.fd = std::move(fd);
    k.openAt = s.open.insert(s.open.end(), &k);
}

void Touch(Kept& k) {
    State& s = Folders();
    k.used = ++s.clock;
    if (k.folder.fd.Valid() && !k.parentKey.empty()) s.open.splice(s.open.end(), s.open, k.openAt);
}

// Every folder above a drive root up to "/" watched for the name that leads down to the root;
// hostRoot is the root's own path. False when one cannot be watched.
bool WatchAbove(int rootFd, const std::string& rootKey, std::string_view hostRoot,
                std::vector<int>& watches) {
    UniqueFd at(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    while (at.Valid() && hostRoot.size() > 1) {
        const size_t slash = hostRoot.rfind('/');
        const std::string name(hostRoot.substr(slash + 1));
        hostRoot = hostRoot.substr(0, slash == 0 ? 1 : slash);
        UniqueFd up(openat(at.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!up.Valid()) return false;
        const int wd = AddWatch(up.Get(), Watcher{rootKey, name});
        if (wd < 0) return false;
        watches.push_back(wd);
        at = std::move(up);
    }
    return at.Valid();
}

Kept* Find(std::string_view key) {
    State& s = Folders();
    const auto it = s.kept.find(key);
    return it == s.kept.end() ? nullptr : &it->second;
}

// A folder whose way holds an alias or a case twin is still what its parent's view names;
// looked at again only after an entry came or went in that parent.
bool StillNamed(Kept& start) {
    State& s = Folders();
    Kept* k = &start;
    while (s.unnamed > 0 && !k->ownNames) {
        Kept* parent = Find(k->parentKey);
        if (parent == nullptr) return false;
        if (!k->named) {
            const std::shared_ptr<const DirectoryView> view = ViewOf(parent->folder.fd.Get());
            const std::optional<Entry> entry =
                view ? view->Find(k->folder.dosName) : std::optional<Entry>();
            if (!entry || !entry->directory || entry->hostName != k->folder.hostName) return false;
            k->named = true;
            --s.unnamed;
        }
        k = parent;
    }
    return true;
}

bool OwnName(const std::string& hostName, const std::string& dosName) {
    if (hostName != dosName) return false;
    for (const char c : hostName) {
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    }
    return true;
}

// Room for one more folder: the one used longest ago goes, with what lies below it, but never
// a folder on the way to keep (a prefix of key).
void MakeRoom(const std::string& key) {
    State& s = Folders();
    if (s.kept.size() < kMaxKept) return;
    const std::string* oldest = nullptr;
    uint64_t oldestUse = UINT64_MAX;
    for (const auto& [k, kept] : s.kept) {
        if (!kept.children.empty() || key.starts_with(k)) continue;
        if (kept.used < oldestUse) {
            oldestUse = kept.used;
            oldest = &k;
        }
    }
    if (oldest != nullptr) ForgetFolderTree(std::string(*oldest));
}

void Handle(const inotify_event& e) {
    State& s = Folders();
    if ((e.mask & IN_Q_OVERFLOW) != 0) {
        ForgetKeptFolders();
        return;
    }
    const auto it = s.watchers.find(e.wd);
    if (it == s.watchers.end()) return;
    const std::string name = e.len > 0 ? std::string(e.name) : std::string();
    std::vector<std::string> gone;
    for (const Watcher& w : it->second) {
        if ((e.mask & kSelfEvents) != 0) {
            gone.push_back(w.key);
        } else if ((e.mask & kGoneEvents) != 0 && !w.childName.empty()) {
            if (name == w.childName) gone.push_back(w.key);
        } else if ((e.mask & kNameEvents) != 0 && w.childName.empty()) {
            const bool folderGone = (e.mask & kGoneEvents) != 0 && (e.mask & IN_ISDIR) != 0;
            const Kept* parent = Find(w.key);
            if (parent == nullptr) continue;
            for (const std::string& k : parent->children) {
                Kept& kept = s.kept.at(k);
                if (folderGone && kept.folder.hostName == name) {
                    gone.push_back(k);
                } else if (!kept.ownName && kept.named) {
                    kept.named = false;
                    ++s.unnamed;
                }
            }
        }
    }
    for (const std::string& key : gone) ForgetFolderTree(key);
}

// Opens a kept folder again by its host path below its root: no symbolic link, no step out of
// the root. The watches saw no change on the way; it must still be the same folder.
bool Reopen(Kept& k) {
    State& s = Folders();
    const Kept* root = Find(k.rootKey);
    if (s.noReopen || root == nullptr || !root->folder.fd.Valid()) return false;
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    UniqueFd fd(static_cast<int>(
        syscall(SYS_openat2, root->folder.fd.Get(), k.below.c_str(), &how, sizeof how)));
    if (!fd.Valid()) {
        if (errno == ENOSYS) s.noReopen = true;
        return false;
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0 || st.st_dev != k.device || st.st_ino != k.inode) return false;
    Opened(k, FolderFd(std::move(fd)));
    return true;
}

}  // namespace

void CheckKeptFolders() {
    State& s = Folders();
    if (s.inotify < 0 || s.kept.empty()) return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = read(s.inotify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            Handle(*e);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        if (static_cast<size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
}

const KeptFolder* KeptFolderAt(std::string_view dosKey) {
    Kept* k = Find(dosKey);
    if (k == nullptr) return nullptr;
    if (!StillNamed(*k)) {
        ForgetFolderTree(std::string(dosKey));
        return nullptr;
    }
    if (!k->folder.fd.Valid()) {
        const std::string key(dosKey);  // the view may be the caller's, reused by a reopening
        if (!Reopen(*k)) {
            ForgetFolderTree(key);
            return nullptr;
        }
    }
    Touch(*k);
    return &k->folder;
}

FolderFd KeepDriveRoot(int drive, const std::string& dosKey, UniqueFd fd) {
    const int raw = fd.Get();
    FolderFd shared(std::move(fd));
    const DriveMapping* m = Mapping(drive);
    if (m == nullptr || !Watching() || !LocalFileSystem(raw)) return shared;
    // Kept only when the configured root is the folder's own path: no link on the way.
    char real[PATH_MAX];
    const ssize_t n = readlink(DescriptorPath(raw).c_str(), real, sizeof real);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof real ||
        std::string_view(real, static_cast<size_t>(n)) != m->hostRoot)
        return shared;
    ForgetFolderTree(dosKey);
    MakeRoom(dosKey);
    std::vector<int> watches;
    const int wd = AddWatch(raw, Watcher{dosKey, {}});
    if (wd < 0) return shared;
    watches.push_back(wd);
    struct stat st {};
    if (!WatchAbove(raw, dosKey, m->hostRoot, watches) || fstat(raw, &st) != 0) {
        DropWatchers(dosKey, watches);
        return shared;
    }
    Kept k;
    k.folder = KeptFolder{shared, m->hostRoot, {}, {}};
    k.rootKey = dosKey;
    k.device = st.st_dev;
    k.inode = st.st_ino;
    k.watches = std::move(watches);
    k.used = ++Folders().clock;
    Folders().kept.emplace(dosKey, std::move(k));
    return shared;
}

FolderFd KeepFolder(const std::string& parentKey, const std::string& dosKey,
                    const std::string& hostName, const std::string& dosName, UniqueFd fd) {
    const int raw = fd.Get();
    FolderFd shared(std::move(fd));
    const Kept* parent = Find(parentKey);
    if (parent == nullptr || !LocalFileSystem(raw)) return shared;
    struct stat st {};
    if (fstat(raw, &st) != 0) return shared;
    ForgetFolderTree(dosKey);
    MakeRoom(dosKey);
    Kept* p = Find(parentKey);
    if (p == nullptr) return shared;
    const int wd = AddWatch(raw, Watcher{dosKey, {}});
    if (wd < 0) return shared;
    Kept k;
    const std::string& parentPath = p->folder.hostPath;
    k.folder = KeptFolder{
        {}, parentPath == "/" ? "/" + hostName : parentPath + "/" + hostName, hostName, dosName};
    k.parentKey = parentKey;
    k.rootKey = p->rootKey;
    k.below = p->below.empty() ? hostName : p->below + "/" + hostName;
    k.device = st.st_dev;
    k.inode = st.st_ino;
    k.ownName = OwnName(hostName, dosName);
    k.ownNames = p->ownNames && k.ownName;
    k.watches = {wd};
    p->children.push_back(dosKey);
    Kept& kept = Folders().kept.emplace(dosKey, std::move(k)).first->second;
    Opened(kept, shared);
    Touch(kept);
    return shared;
}

void ForgetFolderTree(const std::string& dosKey) {
    State& s = Folders();
    if (Find(dosKey) == nullptr) return;  // nothing is kept below a folder that is not
    std::vector<std::string> tree{dosKey};
    for (size_t i = 0; i < tree.size(); ++i) {
        const Kept& k = s.kept.at(tree[i]);
        tree.insert(tree.end(), k.children.begin(), k.children.end());
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) DropKept(*it);
}

void ForgetKeptFolders() {
    State& s = Folders();
    for (const auto& [wd, list] : s.watchers) inotify_rm_watch(s.inotify, wd);
    s.watchers.clear();
    s.open.clear();
    s.kept.clear();
    s.unnamed = 0;
}

}  // namespace zeb::os::host
