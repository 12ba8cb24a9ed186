// cli_inputs.cpp — host names to request paths, the breadth-first walk, exclusions.
#include "cli/cli_inputs.h"

#include <algorithm>
#include <unordered_set>

#include "archive/archive_format.h"
#include "cli/cli_archive.h"
#include "cli/cli_host.h"
#include "cli/cli_select.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "cli/cli_walk.h"
#include "os/codepage.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/find.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

constexpr size_t kMaxRequestPath = 79;
constexpr uint64_t kLargestFile = 0xFFFFFFFF;  // the size field holds 32 bits

// The folders an entry would store for a request path, before the cut to 67 characters: the
// path without a drive, without leading backslashes and dots.
size_t StoredFoldersLength(std::string_view request) {
    const size_t slash = request.find_last_of("\\:");
    if (slash == std::string_view::npos) return 0;
    std::string_view folders = request.substr(0, slash + 1);
    if (folders.size() >= 2 && folders[1] == ':') folders.remove_prefix(2);
    while (!folders.empty() && (folders.front() == '\\' || folders.front() == '.'))
        folders.remove_prefix(1);
    return folders.size();
}

std::string BaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A host path as exclusions see it: without "./" parts and doubled slashes, so that "docs",
// "./docs" and "." as the start name a file below docs alike.
std::string PlainPath(std::string_view path) {
    std::string plain;
    if (path.empty()) return plain;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() && at == 0) plain = "/";  // an absolute path
        if (!part.empty() && part != ".")
            plain += (plain.empty() || plain == "/" ? "" : "/") + std::string(part);
        at = end + 1;
    }
    return plain;
}

// Whether an exclusion pattern matches the host path as shown, or (upper case, code page 437)
// the DOS request path: the whole path or any run of its parts (MatchesPathParts).
bool Excluded(const Options& options, std::string_view shownPath, std::string_view requestPath) {
    if (options.excludes.empty()) return false;
    const std::string plain = PlainPath(shownPath);
    std::string dosPath(requestPath);
    std::replace(dosPath.begin(), dosPath.end(), '\\', '/');
    for (const std::string& pattern : options.excludes) {
        const std::string plainPattern = PlainPath(pattern);
        if (MatchesPathParts(plainPattern, plain)) return true;
        const std::optional<std::string> dosPattern = os::Utf8ToCp437(plainPattern);
        if (dosPattern && MatchesPathParts(os::DosUpper(*dosPattern), dosPath)) return true;
    }
    return false;
}

// The last part of a host name differs from the DOS name it is seen as.
bool RenamedOnTheWay(std::string_view hostPath, std::string_view dosName) {
    const std::optional<std::string> cp437 = os::Utf8ToCp437(BaseName(hostPath));
    return !cp437 || os::DosUpper(*cp437) != dosName;
}

class Collector {
  public:
    Collector(const Options& options, std::string_view archiveDos, Outcome& outcome,
              bool checkReadable)
        : options_(options),
          archiveDos_(archiveDos),
          outcome_(outcome),
          checkReadable_(checkReadable) {}

    void Name(const std::string& hostName) {
        const std::string shown = PrintableHost(hostName);
        const std::optional<std::string> dos = DosPathOf(hostName);
        if (dos && os::IsDirectory(*dos)) {
            if (!options_.recurse) {
                Complain(Format(kDirectoryPassedOver, {shown}));
                outcome_.Raise(kExitWarning);
                return;
            }
            Walk(*dos, WithoutTrailingSlashes(hostName));
            return;
        }
        os::Search search;
        os::SearchRec found;
        if (!dos || os::FindFirst(*dos, os::kAttrAnyFile & ~os::kAttrDirectory & ~os::kAttrVolume,
                                  search, found) != 0) {
            PassOver(hostName, dos ? kNoSuchFileToPack : kNoSuchFileOrUnmapped);
            return;
        }
        if (Excluded(options_, hostName, RequestPathOf(*dos))) return;
        Add(*dos, hostName, found);
    }

    std::vector<PackItem> items;
    HiddenCount skipped;  // by the walk, without -H

  private:
    void Walk(const std::string& directoryDos, const std::string& hostName) {
        // The current directory itself is walked by relative names, as the shell names files.
        std::string start;
        if (directoryDos != os::CurrentDirectory()) {
            start = RequestPathOf(directoryDos);
            if (start.back() != '\\') start += '\\';
        }
        const std::string hostRoot = os::HostPathOfDos(directoryDos).value_or(std::string());
        // The host path of the folder the last file was found in: the files after it in the
        // same folder are its path and their host names.
        std::string lastDirectory, lastFolderHost;
        // The full path of the folder the last file was found in, ending in a backslash: a
        // plain name below it is that and its upper-case form.
        std::string fullDirectoryOf;
        std::optional<std::string> fullDirectory;
        WalkForPacking(
            start, options_.hidden, skipped,
            [&](const std::string& directory, const os::SearchRec& file) {
                const bool plain = !file.name.empty() && file.name != "." && file.name != ".." &&
                                   file.name.find_first_of("\\/") == std::string::npos;
                if (plain && (!fullDirectory || fullDirectoryOf != directory)) {
                    fullDirectoryOf = directory;
                    fullDirectory = os::FullPath(directory);
                    if (fullDirectory && fullDirectory->back() != '\\') *fullDirectory += '\\';
                }
                const std::optional<std::string> full =
                    plain ? (fullDirectory ? std::optional<std::string>(*fullDirectory +
                                                                        os::DosUpper(file.name))
                                           : std::nullopt)
                          : os::FullPath(directory + file.name);
                if (!full) return;
                // The host name as the user would write it: the directory as given, then the path
                // below it.
                const std::string prefix = hostName == "/" ? std::string() : hostName;
                std::optional<std::string> host;
                if (!lastFolderHost.empty() && directory == lastDirectory && !file.hostName.empty())
                    host = lastFolderHost + "/" + file.hostName;
                else
                    host = os::HostPathOfDos(*full);
                lastDirectory = directory;
                lastFolderHost.clear();
                if (host && host->size() > 1 && host->rfind('/') != std::string::npos)
                    lastFolderHost = host->substr(0, host->rfind('/'));
                const std::string shown =
                    host && !hostRoot.empty() && host->size() > hostRoot.size() &&
                            host->compare(0, hostRoot.size(), hostRoot) == 0
                        ? prefix + (hostRoot == "/" ? *host : host->substr(hostRoot.size()))
                        : prefix + "/" + Cp437Below(directory, start) + os::Cp437ToUtf8(file.name);
                std::string request = RequestPathOf(*full);
                if (Excluded(options_, shown, request)) return;
                Add(*full, shown, file, host.value_or(std::string()), std::move(request));
            });
    }

    // The DOS directories below the walk's start, with '/' between them, as UTF-8.
    static std::string Cp437Below(const std::string& directory, const std::string& start) {
        std::string below = directory.substr(std::min(start.size(), directory.size()));
        std::replace(below.begin(), below.end(), '\\', '/');
        return os::Cp437ToUtf8(below);
    }

    void PassOver(const std::string& hostName, std::string_view reason) {
        Complain(Format(kPassedOver, {PrintableHost(hostName), reason}));
        outcome_.Raise(kExitWarning);
    }

    void Add(const std::string& full, const std::string& hostName, const os::SearchRec& file,
             std::string hostPath = {}, std::string requestPath = {}) {
        if (full == archiveDos_) return;  // the archive never packs itself
        std::string request = requestPath.empty() ? RequestPathOf(full) : std::move(requestPath);
        if (request.size() > kMaxRequestPath) return PassOver(hostName, kDosPathTooLong);
        if (StoredFoldersLength(request) > kMaxStoredPath)
            return PassOver(hostName, kFoldersTooLong);
        if (file.fullSize > kLargestFile) return PassOver(hostName, kFileTooLarge);
        if (seen_.count(full) != 0) return;
        if (checkReadable_) {
            os::File readable;
            if (const int error = os::Open(readable, full, os::Access::Read); error != 0)
                return PassOver(hostName, Format(kCannotOpenIt, {ErrorText(error)}));
            os::Close(readable);
        }
        seen_.insert(full);
        PackItem item;
        item.request = std::move(request);
        item.full = full;
        item.hostPath = std::move(hostPath);
        item.host = PrintableHost(hostName);
        item.size = file.size;
        item.time = file.time;
        item.renamed = RenamedOnTheWay(hostName, file.name);
        items.push_back(std::move(item));
    }

    const Options& options_;
    std::string archiveDos_;
    Outcome& outcome_;
    std::unordered_set<std::string> seen_;
    bool checkReadable_;
};

}  // namespace

std::optional<std::vector<std::string>> GivenNames(const Options& options, std::string_view what,
                                                   int& code) {
    std::vector<std::string> names = options.files;
    if (!options.namesFromInput) return names;
    const std::optional<std::string> text = ReadAllInput(64u << 20);
    if (!text) {
        Complain(Interrupted() ? std::string(kInterrupted) : Format(kCannotReadNamesStdin, {what}));
        code = Interrupted() ? kExitInterrupted : kExitFatal;
        return std::nullopt;
    }
    for (std::string& name : SplitNames(*text, options.nullSeparated))
        names.push_back(std::move(name));
    return names;
}

std::vector<std::string> SplitNames(std::string_view text, bool nullSeparated) {
    std::vector<std::string> names;
    const char separator = nullSeparated ? '\0' : '\n';
    while (!text.empty()) {
        const size_t end = text.find(separator);
        std::string name(text.substr(0, end));
        if (!nullSeparated && !name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(std::move(name));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return names;
}

std::vector<PackItem> CollectInputs(const Options& options, const std::vector<std::string>& names,
                                    std::string_view archiveDos, Outcome& outcome,
                                    bool checkReadable) {
    Collector collector(options, archiveDos, outcome, checkReadable);
    for (const std::string& name : names) collector.Name(name);
    const HiddenCount& skipped = collector.skipped;
    if ((skipped.files != 0 || skipped.folders != 0) && !options.quiet)
        Complain(Format(kHiddenPassedOver, {skipped.files, skipped.folders}));
    return std::move(collector.items);
}

std::string UnreadableText(const PackItem& item, int error) {
    return Format(kPassedOver, {item.host, Format(kCannotOpenIt, {ErrorText(error)})});
}

uint16_t SelectedCount(const std::vector<PackItem>& items) {
    return static_cast<uint16_t>(items.size());
}

uint32_t SelectedBytes(const std::vector<PackItem>& items) {
    uint64_t bytes = 0;
    for (const PackItem& item : items) bytes = std::min<uint64_t>(bytes + item.size, 0x7FFFFFFF);
    return static_cast<uint32_t>(bytes);
}

}  // namespace zeb::cli
