// names.cpp — the DOS 8.3 view of host file names: plain names and stable aliases.
#include "os/posix/names.h"

#include <map>
#include <set>
#include <utility>

#include "os/codepage.h"
#include "os/dos.h"

namespace zeb::os::host {
namespace {

constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";

}  // namespace

std::optional<std::string> PlainDosName(std::string_view hostName) {
    const std::optional<std::string> cp437 = Utf8ToCp437(hostName);
    if (!cp437) return std::nullopt;
    const std::string upper = DosUpper(*cp437);
    const std::optional<std::string> dos = NormalizeDosName(upper);
    if (!dos || *dos != upper) return std::nullopt;  // it needed cutting or a trailing dot went
    return dos;
}

namespace {

// Name and extension an alias is made of: characters DOS forbids become '_', blanks and inner
// dots go, the last dot (after leading ones) starts the extension.
std::pair<std::string, std::string> AliasParts(const std::string& hostName) {
    std::string s = Utf8ToCp437Lossy(hostName, '_');
    const size_t start = s.find_first_not_of('.');
    s = start == std::string::npos ? std::string{} : s.substr(start);
    const size_t dot = s.rfind('.');
    const std::string base = dot == std::string::npos ? s : s.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string{} : s.substr(dot + 1);
    const auto clean = [](const std::string& part, size_t limit) {
        std::string out;
        for (const char c : part) {
            if (out.size() == limit) break;
            if (c == ' ' || c == '.') continue;
            out += IsDosNameCharacter(c) ? DosUpper(c) : '_';
        }
        return out;
    };
    std::string name = clean(base, 6);
    if (name.empty()) name.assign(1, '_');
    return {name, clean(ext, 3)};
}

}  // namespace

bool IsDosNameCharacter(char c) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80) return true;
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
    return b != 0 && kPunctuation.find(c) != std::string_view::npos;
}

std::optional<std::string> NormalizeDosName(std::string_view component) {
    const std::string upper = DosUpper(component);
    const size_t dot = upper.find('.');
    std::string name = upper.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string{} : upper.substr(dot + 1);
    if (name.empty() || ext.find('.') != std::string::npos) return std::nullopt;
    for (const char c : name + ext) {
        if (!IsDosNameCharacter(c)) return std::nullopt;
    }
    if (name.size() > 8) name.resize(8);
    if (ext.size() > 3) ext.resize(3);
    return ext.empty() ? name : name + "." + ext;
}

std::vector<std::string> DosViews(const std::vector<std::string>& sortedHostNames) {
    std::vector<std::string> views(sortedHostNames.size());
    std::vector<bool> plain(sortedHostNames.size(), false);
    std::set<std::string> taken;
    for (size_t i = 0; i < sortedHostNames.size(); ++i) {
        std::optional<std::string> view = PlainDosName(sortedHostNames[i]);
        if (view && taken.insert(*view).second) {
            views[i] = std::move(*view);
            plain[i] = true;
        }
    }
    std::map<std::pair<std::string, std::string>, int> nextNumber;
    for (size_t i = 0; i < sortedHostNames.size(); ++i) {
        if (plain[i]) continue;
        const std::pair<std::string, std::string> parts = AliasParts(sortedHostNames[i]);
        int& number = nextNumber.try_emplace(parts, 1).first->second;
        for (;; ++number) {
            const std::string digits = std::to_string(number);
            const size_t keep =
                std::min(parts.first.size(), 7 - std::min<size_t>(digits.size(), 7));
            std::string alias = parts.first.substr(0, keep) + "~" + digits;
            if (!parts.second.empty()) alias += "." + parts.second;
            if (taken.insert(alias).second) {
                views[i] = std::move(alias);
                ++number;
                break;
            }
        }
    }
    return views;
}

std::string HostNameOf(std::string_view dosName) { return Cp437ToUtf8(dosName); }

}  // namespace zeb::os::host
