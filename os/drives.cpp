// drives.cpp — DOS path text: full paths and their parts.
#include "os/drives.h"

#include <vector>

#include "os/dos.h"

namespace zeb::os {
namespace {

void AppendComponents(std::string_view path, std::vector<std::string>& parts) {
    while (!path.empty()) {
        const size_t end = path.find('\\');
        const std::string_view part = path.substr(0, end);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(DosUpper(part));
        }
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
}

// Whether a path is already its own full path: "X:\" and upper-case components, none empty
// (but a trailing backslash), "." or "..".
bool IsFullPath(std::string_view path) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\' || path[0] < 'A' || path[0] > 'Z')
        return false;
    size_t start = 3;
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') {
            if (path[i] == '/' || DosUpper(path[i]) != path[i]) return false;
            continue;
        }
        const std::string_view part = path.substr(start, i - start);
        if (part == "." || part == ".." || (part.empty() && i < path.size())) return false;
        start = i + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> FullPath(std::string_view path) {
    if (IsFullPath(path)) {
        if (!DriveMapped(path[0] - 'A' + 1)) return std::nullopt;
        return std::string(path);
    }
    std::string text(path);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    std::string_view rest = text;
    int drive = 0;
    std::string current;  // the current directory of the drive, when the path needs it
    if (rest.size() >= 2 && rest[1] == ':') {
        const char letter = DosUpper(rest[0]);
        if (letter < 'A' || letter > 'Z') return std::nullopt;
        drive = letter - 'A' + 1;
        rest.remove_prefix(2);
    } else {
        current = CurrentDirectory();  // of the current drive: its letter names the drive
        drive = DosUpper(current[0]) - 'A' + 1;
    }
    if (!DriveMapped(drive)) return std::nullopt;
    std::vector<std::string> parts;
    if (rest.empty() || rest.front() != '\\') {
        if (current.empty()) current = CurrentDirectory(drive);
        AppendComponents(std::string_view(current).substr(3), parts);
    }
    AppendComponents(rest, parts);
    std::string full = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) full += '\\';
        full += parts[i];
    }
    // A trailing backslash stays, as the DOS expansion keeps it.
    if (!parts.empty() && !rest.empty() && rest.back() == '\\') full += '\\';
    return full;
}

PathParts SplitPath(std::string_view path) {
    const size_t cut = path.find_last_of("\\:");
    PathParts parts;
    std::string_view rest = path;
    if (cut != std::string_view::npos) {
        parts.directory = std::string(path.substr(0, cut + 1));
        rest = path.substr(cut + 1);
    }
    const size_t dot = rest.rfind('.');
    if (rest == "." || rest == ".." || dot == std::string_view::npos) {
        parts.name = std::string(rest);
    } else {
        parts.name = std::string(rest.substr(0, dot));
        parts.extension = std::string(rest.substr(dot));
    }
    return parts;
}

}  // namespace zeb::os
