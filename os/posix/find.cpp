// find.cpp — directory searches on the host through the DOS view of a directory.
#include "os/find.h"

#include <fcntl.h>
#include <unistd.h>

#include "os/dos.h"
#include "os/drives.h"
#include "os/posix/host.h"

namespace zeb::os {
namespace {

constexpr uint8_t kSpecialBits = kAttrHidden | kAttrSystem | kAttrDirectory;

// Entries with hidden, system or directory bits match only when the mask holds them all.
bool MaskAdmits(uint8_t attributes, uint8_t mask) {
    return (attributes & kSpecialBits & ~mask) == 0;
}

SearchRec RecordOf(std::string name, const host::EntryInfo& info) {
    SearchRec r;
    r.name = std::move(name);
    r.attributes = info.attributes;
    r.time = host::DosTimeOf(info.modified);
    r.size = info.size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(info.size);
    r.fullSize = info.size;
    return r;
}

}  // namespace

int FindFirst(std::string_view pattern, uint8_t attributeMask, Search& search, SearchRec& out) {
    search = Search{};
    // The last component is matched as given: "." and ".." are entries here, not steps.
    std::string text(pattern);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    const size_t cut = text.find_last_of("\\:");
    const std::string directory =
        cut == std::string::npos ? std::string{} : text.substr(0, cut + 1);
    const std::string wildcard = DosUpper(cut == std::string::npos ? text : text.substr(cut + 1));
    if (wildcard.empty()) return kNoMoreFiles;
    host::Location at;
    // "X:\DIR\" locates DIR itself; the search runs inside it.
    const std::string where = directory.empty() ? "." : directory;
    if (const int error = host::Locate(where, at); error != 0) return error;
    host::FolderFd inside;
    if (host::OpenFolder(at, inside) != 0) return kPathNotFound;
    const std::shared_ptr<const host::DirectoryView> view = host::ViewOf(inside.Get());
    if (view == nullptr) return kPathNotFound;
    if (!at.IsRoot()) {
        // A subdirectory lists "." (itself) and ".." (its parent) first, as DOS does.
        const std::optional<host::EntryInfo> self = host::Inspect(inside.Get(), "");
        const std::optional<host::EntryInfo> parent = host::Inspect(at.directory.Get(), "");
        for (const auto& [name, info] : {std::pair{".", self}, std::pair{"..", parent}}) {
            if (!info || !MatchesWildcard(name, wildcard)) continue;
            host::EntryInfo plain = *info;
            plain.attributes = kAttrDirectory;
            if (MaskAdmits(plain.attributes, attributeMask))
                search.results.push_back(RecordOf(name, plain));
        }
    }
    host::XattrSupport xattrs;
    const auto add = [&](const std::string& hostName, const std::string& dosName) {
        if (!MatchesWildcard(dosName, wildcard)) return;
        const std::optional<host::EntryInfo> info = host::Inspect(inside.Get(), hostName, &xattrs);
        if (!info || !MaskAdmits(info->attributes, attributeMask)) return;
        search.results.push_back(RecordOf(dosName, *info));
        search.results.back().hostName = hostName;
    };
    // A name without wildcards finds at most its own entry: looked up, not searched for.
    const std::optional<std::string> exact = wildcard.find_first_of("*?") == std::string::npos
                                                 ? host::NormalizeDosName(wildcard)
                                                 : std::nullopt;
    if (exact) {
        if (const std::string* hostName = view->names.HostNameOf(*exact)) add(*hostName, *exact);
    } else {
        for (const auto& [hostName, dosName] : view->names.Views()) add(hostName, dosName);
    }
    return FindNext(search, out);
}

int FindNext(Search& search, SearchRec& out) {
    if (search.next >= search.results.size()) return kNoMoreFiles;
    out = search.results[search.next++];
    return 0;
}

}  // namespace zeb::os
