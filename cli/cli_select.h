// cli_select.h — which entries a command acts on: patterns typed on the host ("*.txt",
// "sub/a.txt") matched against the entries' DOS names and stored paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_exit.h"

namespace zeb::cli {

// Whether a shell-style pattern matches a path with '/' between its parts: the whole path or
// any run of its parts, so that "docs" names a folder wherever it stands, "docs/sub/*" what
// lies below it, "*.o" a last part. "*" also matches across '/'.
bool MatchesPathParts(std::string_view pattern, std::string_view path);

class EntrySelection {
  public:
    EntrySelection() = default;
    // No patterns: every entry. A pattern without a slash matches the name and extension; one
    // with a slash (or backslash) the stored path and name. Letters match in any case; "*"
    // and "?" as in the shell, "*.*" everything. An entry that an exclusion (-x) matches by
    // MatchesPathParts is never selected.
    explicit EntrySelection(const std::vector<std::string>& patterns,
                            const std::vector<std::string>& excludes = {});
    // With a host path (the entry's long name), a pattern also matches it, letter for letter.
    bool Selects(std::string_view storedPath, std::string_view displayName,
                 const std::string* hostPath = nullptr);
    // Whether the patterns select a link or an empty folder of the host entry: by its long
    // name only, letter for letter.
    bool SelectsHostPath(const std::string& hostPath);
    // A warning for every pattern that matched no entry.
    void ReportUnmatched(Outcome& outcome) const;
    bool Empty() const { return patterns_.empty(); }

  private:
    struct Pattern {
        std::string typed;  // as given, for messages
        std::string dos;    // upper case, backslashes, code page 437
        bool withPath = false;
        bool matched = false;
    };
    std::vector<Pattern> patterns_;
    std::vector<std::string> excludes_;      // as Pattern::dos
    std::vector<std::string> hostExcludes_;  // as typed, for host paths
};

}  // namespace zeb::cli
