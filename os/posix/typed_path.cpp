// typed_path.cpp — typed host paths through symbolic links.
#include "os/typed_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "os/dos.h"
#include "os/posix/dos_error.h"

namespace zeb::os {
namespace {

// Turns typed paths into real ones, creates missing folders and explains why a folder can't be
// used. ResolveTypedPath follows links in the part that exists and appends the rest unchanged;
// MakeTypedFolders works on that result level by level. CheckTypedFolder changes nothing and walks
// the typed path itself, so that it can name the level that causes the problem.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string result(real);
    std::free(real);
    return result;
}

// stat follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ResolveTypedPath(std::string_view hostPath) {
    const std::string typed(hostPath);
    if (typed.empty()) return typed;
    if (IsFolder(typed)) {
        // If the real path can't be found, the typed one is kept, here and below.
        const std::string real = RealPath(typed);
        return real.empty() ? typed : real;
    }
    // The parts after the longest existing folder stay as typed.
    std::vector<std::string> rest;
    std::string head = typed;
    while (!head.empty()) {
        while (head.size() > 1 && head.back() == '/') head.pop_back();
        const size_t slash = head.rfind('/');
        if (slash == std::string::npos) {
            // A relative path with no slash left is taken from the current folder: new becomes the
            // part and "." the head.
            rest.push_back(std::exchange(head, std::string(1, '.')));
            break;
        }
        rest.push_back(head.substr(slash + 1));
        head = slash == 0 ? "/" : head.substr(0, slash);
        if (IsFolder(head)) break;
    }
    if (!IsFolder(head)) return typed;
    std::string path = RealPath(head);
    if (path.empty()) return typed;
    // The parts were collected from the end, hence the reverse order. For /a/new/x with only /a
    // existing, rest holds x, new, and the result is the real path of /a plus /new/x.
    for (auto part = rest.rbegin(); part != rest.rend(); ++part) {
        if (part->empty()) continue;
        path += (path == "/" ? "" : "/") + *part;
    }
    return path;
}

// Stops at the first failure; folders made until then remain.
int MakeTypedFolders(std::string_view hostPath) {
    const std::string path = ResolveTypedPath(hostPath);
    // Starting at 1 skips the root slash, so /a/b gives the levels /a and /a/b.
    size_t at = 1;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string level = path.substr(0, end);
        at = end + 1;
        if (level.empty() || level.back() == '/' || IsFolder(level)) continue;
        // EEXIST is fine if another process has just made the same folder, but an error if
        // something else has the name.
        if (::mkdir(level.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(level)))
            return errno == EEXIST ? kAccessDenied
                                   : host::DosFailureOf(errno, host::ErrnoUse::Modify).error;
    }
    return 0;
}

FolderCheck CheckTypedFolder(std::string_view hostPath) {
    std::string path(hostPath.empty() ? std::string_view(".") : hostPath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The deepest level known to be a folder; write access is tested there.
    std::string parent = path[0] == '/' ? "/" : ".";
    size_t at = path[0] == '/' ? 1 : 0;
    for (;;) {
        size_t end = path.find('/', at);
        const bool last = end == std::string::npos;
        if (last) end = path.size();
        const std::string level = end == 0 ? std::string("/") : path.substr(0, end);
        const bool empty = end == at;  // "a//b"
        at = end + 1;
        if (!empty) {
            struct stat st {};
            if (::stat(level.c_str(), &st) != 0) {
                // Saved because lstat may overwrite errno.
                const int error = errno;
                struct stat own {};
                // stat fails on a dangling link while lstat finds the link itself, which tells it
                // from a missing name.
                if (error == ENOENT && ::lstat(level.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
                    return {FolderProblem::BrokenLink, level};
                if (error == ELOOP) return {FolderProblem::LinkLoop, level};
                // The level couldn't be reached because its parent denies searching, so the parent
                // is reported.
                if (error == EACCES) return {FolderProblem::NoSearch, parent};
                // The rest is made inside the deepest existing level.
                if (::access(parent.c_str(), W_OK | X_OK) != 0)
                    return {FolderProblem::NoWrite, parent};
                return {};
            }
            if (!S_ISDIR(st.st_mode)) {
                struct stat own {};
                const bool link = ::lstat(level.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
                // Devices, FIFOs and sockets end here, whether reached by a link or not.
                if (!S_ISREG(st.st_mode)) return {FolderProblem::NotAFolder, level};
                return {link ? FolderProblem::LinkToFile : FolderProblem::File, level};
            }
            parent = level;
        }
        if (last) {
            if (::access(parent.c_str(), W_OK | X_OK) != 0) return {FolderProblem::NoWrite, parent};
            return {};
        }
    }
}

}  // namespace zeb::os
