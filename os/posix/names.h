// names.h — the DOS 8.3 view of host file names: plain names and stable aliases.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zeb::os::host {

// A path component as DOS reads it: upper-cased and cut to 8.3 ("LONGFILENAME.TEXT" ->
// "LONGFILE.TEX"). None for an empty name, several dots, wildcards or characters DOS forbids.
std::optional<std::string> NormalizeDosName(std::string_view component);

// The name a host name is seen as when it is a valid 8.3 name once upper-cased.
std::optional<std::string> PlainDosName(std::string_view hostName);

// Whether a code page 437 character may stand in a DOS name (lower-case letters included).
bool IsDosNameCharacter(char c);

// The alias a host name that is not a plain name is seen as: up to three characters of the
// name, '~', four characters of a hash of the whole host name, and up to three characters of
// the extension ("long file name.text" -> "LON~RPHM.TEX"). A clash takes the next attempt:
// another hash, and from attempt 64 on '~' and seven hash characters.
std::string AliasOf(std::string_view hostName, uint32_t attempt = 0);

// The DOS names of one directory's host names, kept while names come and go. Rule: every plain
// name is given out first (of case twins, the first in bytewise order keeps it); then each
// other host name, in bytewise order, takes the first of its aliases that is still free. So a
// name depends only on itself and the names it clashes with, never on directory order, and a
// change recomputes the directory only when it touches a clash.
class FolderNames {
  public:
    FolderNames() = default;
    explicit FolderNames(const std::vector<std::string>& hostNames);
    // False when the name is there already (Add) or not there (Remove).
    bool Add(const std::string& hostName);
    bool Remove(std::string_view hostName);
    // Host name -> DOS name, in bytewise order of the host names.
    const std::map<std::string, std::string, std::less<>>& Views() const { return views_; }
    // The DOS name of a host name, and the host name a DOS name finds; null when none.
    const std::string* DosNameOf(std::string_view hostName) const;
    const std::string* HostNameOf(const std::string& dosName) const;

  private:
    void Recompute();

    std::map<std::string, std::string, std::less<>> views_;
    std::unordered_map<std::string, std::string> hosts_;  // DOS name -> host name
    // Host names that did not get their first choice, and the names they tried before the one
    // they got: only a change that touches these can move another name.
    std::unordered_set<std::string> displaced_;
    std::unordered_map<std::string, int> wanted_;
};

// The DOS names of a directory's host names (any order), in the same order.
std::vector<std::string> DosViews(const std::vector<std::string>& hostNames);

// The host name a created entry gets: the DOS name itself, in UTF-8.
std::string HostNameOf(std::string_view dosName);

}  // namespace zeb::os::host
