// names.h — the DOS 8.3 view of host file names: plain names and stable aliases.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::os::host {

// A path component as DOS reads it: upper-cased and cut to 8.3 ("LONGFILENAME.TEXT" ->
// "LONGFILE.TEX"). None for an empty name, several dots, wildcards or characters DOS forbids.
std::optional<std::string> NormalizeDosName(std::string_view component);

// The name a host name is seen as when it is a valid 8.3 name once upper-cased.
std::optional<std::string> PlainDosName(std::string_view hostName);

// Whether a code page 437 character may stand in a DOS name (lower-case letters included).
bool IsDosNameCharacter(char c);

// The DOS names of the entries of one directory, given its host names in bytewise order.
// A host name that is a valid 8.3 name once upper-cased keeps that name unless an earlier name
// took it; every other name gets an alias BASE~N.EXT, numbered in host-name order.
std::vector<std::string> DosViews(const std::vector<std::string>& sortedHostNames);

// The host name a created entry gets: the DOS name itself, in UTF-8.
std::string HostNameOf(std::string_view dosName);

}  // namespace zeb::os::host
