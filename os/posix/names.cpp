// names.cpp — the DOS 8.3 view of host file names: plain names and stable aliases.
#include "os/posix/names.h"

#include <utility>

#include "os/codepage.h"
#include "os/dos.h"

namespace zeb::os::host {
namespace {

// Gives the host names of a directory unique 8.3 names. A name that already fits after conversion
// to code page 437 and upper-casing keeps its plain form; any other gets an alias built from a
// short prefix and a hash. FolderNames holds the mapping in both directions, and views_ and hosts_
// must change together. Add and Remove edit them in place while no clash is touched; otherwise
// Recompute rebuilds everything from the keys of views_.
constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";

}  // namespace

// The comparison is with the upper-cased text, so case alone never costs a name its plain form.
// "LONGFILENAME.TEXT" normalizes to "LONGFILE.TEX", which differs, so it gets none.
std::optional<std::string> PlainDosName(std::string_view hostName) {
    const std::optional<std::string> cp437 = Utf8ToCp437(hostName);
    if (!cp437) return std::nullopt;
    const std::string upper = DosUpper(*cp437);
    const std::optional<std::string> dos = NormalizeDosName(upper);
    if (!dos || *dos != upper) return std::nullopt;  // it needed cutting or a trailing dot went
    return dos;
}

namespace {

// Three prefix characters, the tilde and four hash characters fill the eight places of a DOS name
// exactly.
constexpr size_t kAliasPrefix = 3;
constexpr int kAliasHashDigits = 4;
constexpr uint32_t kShortAttempts = 64;  // then '~' and seven hash characters
// With 34 characters, four places give 34^4 = 1,336,336 different hashes.
constexpr std::string_view kHashDigits = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";  // no I, no O

// Prefix and extension an alias is made of: characters DOS forbids become '_', blanks and inner
// dots go, the last dot (after leading ones) starts the extension.
std::pair<std::string, std::string> AliasParts(std::string_view hostName) {
    // ".profile" loses its leading dot and has no extension left, while "archive.tar.gz" splits
    // into "archive.tar" and "gz".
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
            // Skipped characters do not count towards the limit: "my file" gives "MYF".
            if (c == ' ' || c == '.') continue;
            out += IsDosNameCharacter(c) ? DosUpper(c) : '_';
        }
        return out;
    };
    std::string name = clean(base, kAliasPrefix);
    // A name of dots only, such as "...", leaves nothing, and the underscore stands in for it.
    if (name.empty()) name.assign(1, '_');
    return {name, clean(ext, 3)};
}

// FNV-1a over the host name's bytes, then a 64-bit finaliser (splitmix64) per attempt: fixed
// integer steps, so an alias is the same on every machine and in every version.
uint64_t AliasHash(std::string_view hostName, uint32_t attempt) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : hostName) {
        // The cast matters: where char is signed, bytes from 0x80 up would be sign-extended and
        // give another hash.
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001B3ull;
    }
    h += 0x9E3779B97F4A7C15ull * (uint64_t{attempt} + 1);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

}  // namespace

// Attempts 0 to 63 keep the prefix; from 64 on its places go to the hash, and '~' plus seven
// characters again make eight. The extension stays in both forms.
std::string AliasOf(std::string_view hostName, uint32_t attempt) {
    const auto [prefix, extension] = AliasParts(hostName);
    uint64_t h = AliasHash(hostName, attempt);
    std::string alias = attempt < kShortAttempts ? prefix + "~" : std::string("~");
    const int digits = attempt < kShortAttempts ? kAliasHashDigits : 7;
    for (int i = 0; i < digits; ++i) {
        // Takes the base-34 digits from the lowest up.
        alias += kHashDigits[h % kHashDigits.size()];
        h /= kHashDigits.size();
    }
    return extension.empty() ? alias : alias + "." + extension;
}

bool IsDosNameCharacter(char c) {
    const auto b = static_cast<uint8_t>(c);
    // Bytes from 0x80 up are accepted without a look at the character; blank and dot are refused
    // further down because the punctuation list lacks them.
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
    // Checked before cutting, so a forbidden character beyond the eighth place still rejects the
    // name.
    for (const char c : name + ext) {
        if (!IsDosNameCharacter(c)) return std::nullopt;
    }
    if (name.size() > 8) name.resize(8);
    if (ext.size() > 3) ext.resize(3);
    return ext.empty() ? name : name + "." + ext;
}

FolderNames::FolderNames(const std::vector<std::string>& hostNames) {
    // The DOS names start empty and Recompute fills them in; a host name given twice is kept once.
    for (const std::string& name : hostNames) views_.emplace(name, std::string{});
    Recompute();
}

const std::string* FolderNames::DosNameOf(std::string_view hostName) const {
    const auto it = views_.find(hostName);
    return it == views_.end() ? nullptr : &it->second;
}

const std::string* FolderNames::HostNameOf(const std::string& dosName) const {
    const auto it = hosts_.find(dosName);
    return it == hosts_.end() ? nullptr : &it->second;
}

bool FolderNames::Add(const std::string& hostName) {
    if (views_.count(hostName) != 0) return false;
    const std::optional<std::string> plain = PlainDosName(hostName);
    std::string wish = plain ? *plain : AliasOf(hostName);
    if (hosts_.count(wish) == 0) {
        // A free first choice moves no other name.
        hosts_.emplace(wish, hostName);
        views_.emplace(hostName, std::move(wish));
    } else {
        views_.emplace(hostName, std::string{});
        Recompute();
    }
    return true;
}

bool FolderNames::Remove(std::string_view hostName) {
    const auto it = views_.find(hostName);
    if (it == views_.end()) return false;
    // With "longname1008.txt" and "longname299.txt" sharing a first alias, removing the first must
    // hand that alias to the second. Removing the second must also take its tries out of wanted_.
    if (displaced_.count(it->first) != 0 || wanted_.count(it->second) != 0) {
        // A name a displaced one tried becomes free, or a displaced one goes.
        views_.erase(it);
        Recompute();
    } else {
        // hosts_ goes first, because erasing from views_ ends the life of the string used as its
        // key.
        hosts_.erase(it->second);
        views_.erase(it);
    }
    return true;
}

void FolderNames::Recompute() {
    hosts_.clear();
    displaced_.clear();
    wanted_.clear();
    struct Other {
        const std::string* host;
        std::string* dos;
        std::optional<std::string> plain;  // a case twin's plain name that another holds
    };
    // Pointers into views_ stay valid here, since neither pass inserts or erases map nodes.
    std::vector<Other> others;
    // First pass: plain names are settled before any alias, so an alias can never take one. The
    // map's bytewise order decides between case twins.
    for (auto& [host, dos] : views_) {
        std::optional<std::string> plain = PlainDosName(host);
        if (plain && hosts_.emplace(*plain, host).second) {
            dos = std::move(*plain);
        } else {
            others.push_back(Other{&host, &dos, std::move(plain)});
        }
    }
    for (Other& other : others) {
        std::vector<std::string> tried;
        // The lost plain name counts as a try, so a case twin is displaced even when its first
        // alias is free.
        if (other.plain) tried.push_back(std::move(*other.plain));
        for (uint32_t attempt = 0;; ++attempt) {
            std::string alias = AliasOf(*other.host, attempt);
            if (hosts_.emplace(alias, *other.host).second) {
                *other.dos = std::move(alias);
                break;
            }
            tried.push_back(std::move(alias));
        }
        // It got its first choice, so no other change can move it.
        if (tried.empty()) continue;
        displaced_.insert(*other.host);
        for (std::string& name : tried) ++wanted_[std::move(name)];
    }
}

std::vector<std::string> DosViews(const std::vector<std::string>& hostNames) {
    const FolderNames folder(hostNames);
    std::vector<std::string> views;
    views.reserve(hostNames.size());
    // Every name was put into the folder above, so the lookup is never null.
    for (const std::string& name : hostNames) views.push_back(*folder.DosNameOf(name));
    return views;
}

std::string HostNameOf(std::string_view dosName) { return Cp437ToUtf8(dosName); }

}  // namespace zeb::os::host
