// find.h — directory search with wildcards and attribute masks (FindFirst/FindNext).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::os {

struct SearchRec {
    std::string name;  // DOS 8.3 view: "NAME.EXT", "NAME", "ALIAS~1.TXT"
    uint8_t attributes = 0;
    uint32_t time = 0;       // DOS packed
    uint32_t size = 0;       // clamped to 0xFFFFFFFF
    uint64_t fullSize = 0;   // the host size, unclamped
    std::string hostName{};  // its name on the host; empty for "." and ".."
};

// A search lists the entries of one directory whose DOS name matches the pattern's last
// component (DOS wildcards: "*.*", "*.ZEB", "A?.TXT"). Entries with none of the hidden, system
// and directory bits always match; entries with such bits only when the mask holds them all.
// "." and ".." are listed for subdirectories, as DOS does. Order: the directory's DOS view order
// (stable between calls and processes).
class Search {
  public:
    std::vector<SearchRec> results;
    size_t next = 0;
};
int FindFirst(std::string_view pattern, uint8_t attributeMask, Search& search, SearchRec& out);
int FindNext(Search& search, SearchRec& out);  // kNoMoreFiles at the end

// Whether a DOS name matches a DOS wildcard pattern the way DOS matches ("*" fills to the end
// of the name or extension part, "?" any one character or none at the end).
bool MatchesWildcard(std::string_view name, std::string_view pattern);

}  // namespace zeb::os
