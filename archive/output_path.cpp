// output_path.cpp — output paths of extracted entries and their folders.
#include "archive/output_path.h"

#include "os/drives.h"
#include "os/files.h"

namespace zeb {

bool IsDosNameCharacter(uint8_t c) {
    if (c < 0x20 || c == 0x7F) return false;
    constexpr std::string_view kForbidden = " .\"*+,/:;<=>?[\\]|";
    return kForbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

namespace {

bool AllAllowed(std::string_view text) {
    for (char c : text) {
        if (!IsDosNameCharacter(static_cast<uint8_t>(c))) return false;
    }
    return true;
}

}  // namespace

bool IsValidDosName(std::string_view name, std::string_view extension) {
    return !name.empty() && name.size() <= 8 && extension.size() <= 3 && AllAllowed(name) &&
           AllAllowed(extension);
}

bool IsValidDosComponent(std::string_view component) {
    const size_t dot = component.find('.');
    if (dot == std::string_view::npos) return IsValidDosName(component, {});
    const std::string_view extension = component.substr(dot + 1);
    // "NAME." is not a component this system writes; a trailing dot is refused with the rest.
    return !extension.empty() && IsValidDosName(component.substr(0, dot), extension);
}

std::string WithBackslash(std::string_view directory) {
    std::string out(directory);
    if (!out.empty() && out.back() != '\\') out += '\\';
    return out;
}

OutputPlan PlanOutput(std::string_view targetDirectory, std::string_view storedPath,
                      const EntryHeader& header) {
    OutputPlan plan;
    const std::string name = EntryNamePart(header);
    const std::string extension = EntryExtensionPart(header);
    if (!IsValidDosName(name, extension)) {
        plan.check = OutputCheck::BadName;
        return plan;
    }
    // Components up to each backslash; only the empty rest after a final backslash is dropped,
    // so a leading backslash (an absolute path) or a doubled one shows as an empty component.
    std::string_view rest = storedPath;
    while (!rest.empty()) {
        const size_t slash = rest.find('\\');
        const std::string_view component = rest.substr(0, slash);
        if (!IsValidDosComponent(component)) {
            plan.check = OutputCheck::BadPath;
            return plan;
        }
        plan.components.emplace_back(component);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::string path = WithBackslash(targetDirectory);
    for (const std::string& component : plan.components) path += component + "\\";
    path += name;
    if (!extension.empty()) path += "." + extension;
    if (path.size() > kMaxPath) {
        plan.check = OutputCheck::TooLong;
        return plan;
    }
    plan.path = std::move(path);
    return plan;
}

bool CreateOutputFolders(std::string_view targetDirectory,
                         const std::vector<std::string>& components) {
    std::string directory(targetDirectory);
    if (!components.empty()) {  // the whole path there already: every folder of it is
        std::string deepest = directory;
        for (const std::string& component : components)
            deepest = WithBackslash(deepest) + component;
        if (os::IsDirectory(deepest)) return true;
    }
    for (const std::string& component : components) {
        directory = WithBackslash(directory) + component;
        // A literal test, never a search pattern; a symbolic link is not a folder here.
        if (!os::IsDirectory(directory)) {
            if (os::Exists(directory)) return false;  // a file of that name
            os::MakeDirectory(directory);
            if (!os::IsDirectory(directory)) return false;
        }
    }
    return true;
}

std::string ScreenText(std::string_view cp437) {
    std::string out(cp437);
    for (char& c : out) {
        if (static_cast<uint8_t>(c) < 0x20) c = '?';
    }
    return out;
}

}  // namespace zeb
