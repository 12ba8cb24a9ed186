// cli_select.cpp — entry patterns.
#include "cli/cli_select.h"

#include "cli/cli_host.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "os/codepage.h"
#include "os/dos.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

// A typed pattern as entry names are matched: upper case, code page 437, '/' between parts
// (fnmatch takes it literally, never as an escape), no leading '/' or "./".
std::string DosPattern(std::string_view typed) {
    std::string dos = os::DosUpper(os::Utf8ToCp437Lossy(typed, '_'));
    for (char& c : dos) {
        if (c == '\\') c = '/';
    }
    // Taking one prefix off can bare another, so the loop runs until neither is left: "/./A"
    // becomes "./A", then "A". The size tests keep a lone "/" or "./" as typed, so the stripping
    // never leaves an empty pattern.
    for (;;) {
        if (dos.size() > 1 && dos.front() == '/') {
            dos.erase(0, 1);
        } else if (dos.size() > 2 && dos.compare(0, 2, "./") == 0) {
            dos.erase(0, 2);
        } else {
            return dos;
        }
    }
}

// A typed pattern as host paths are matched: exact letters, no leading '/' or "./".
std::string HostPattern(std::string_view typed) {
    // Unlike in DosPattern a backslash stays as it is, since a host name may hold one.
    std::string host(typed);
    for (;;) {
        if (host.size() > 1 && host.front() == '/') {
            host.erase(0, 1);
        } else if (host.size() > 2 && host.compare(0, 2, "./") == 0) {
            host.erase(0, 2);
        } else {
            return host;
        }
    }
}

}  // namespace

bool MatchesPathParts(std::string_view pattern, std::string_view path) {
    // Each '/' ends one part and starts the next, so pairing starts with later ends gives the runs
    // of parts. "a/b/c" has starts 0, 2, 4 and ends 1, 3, 5, hence six runs: a, a/b, a/b/c, b,
    // b/c, c.
    std::vector<size_t> starts{0}, ends;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        ends.push_back(i);
        starts.push_back(i + 1);
    }
    ends.push_back(path.size());
    for (const size_t start : starts) {
        for (const size_t end : ends) {
            // An end at or before its start is no run. This also drops empty parts, so an empty
            // path matches nothing, not even "*".
            if (end > start && HostWildcardMatch(pattern, path.substr(start, end - start)))
                return true;
        }
    }
    return false;
}

EntrySelection::EntrySelection(const std::vector<std::string>& patterns,
                               const std::vector<std::string>& excludes) {
    for (const std::string& typed : patterns) {
        Pattern p;
        p.typed = typed;
        p.dos = DosPattern(typed);
        // Judged on the DOS form, where a typed backslash has already become '/'.
        p.withPath = p.dos.find('/') != std::string::npos;
        patterns_.push_back(std::move(p));
    }
    for (const std::string& typed : excludes) {
        excludes_.push_back(DosPattern(typed));
        hostExcludes_.push_back(HostPattern(typed));
    }
}

bool EntrySelection::Selects(std::string_view storedPath, std::string_view displayName,
                             const std::string* hostPath) {
    if (patterns_.empty() && excludes_.empty()) return true;
    if (hostPath != nullptr) {
        for (const std::string& exclude : hostExcludes_) {
            if (MatchesPathParts(exclude, *hostPath)) return false;
        }
    }
    const std::string name = os::DosUpper(displayName);
    // No separator is put in, so the stored path must bring its closing backslash: "SUB\" and
    // "A.TXT" give "SUB/A.TXT" after the loop below.
    std::string full = os::DosUpper(storedPath) + name;
    for (char& c : full) {
        if (c == '\\') c = '/';
    }
    // A pattern that names an excluded entry has matched all the same: it is no typing error.
    bool any = patterns_.empty();
    // No early exit at the first hit: each pattern needs its own matched mark, or ReportUnmatched
    // would complain of a later one that fits the same entry.
    for (Pattern& p : patterns_) {
        bool hit =
            p.dos == "*.*" || p.dos == "*" || HostWildcardMatch(p.dos, p.withPath ? full : name);
        if (!hit && hostPath != nullptr) {
            const std::string host = HostPattern(p.typed);
            const size_t slash = hostPath->rfind('/');
            const std::string_view leaf = slash == std::string::npos
                                              ? std::string_view(*hostPath)
                                              : std::string_view(*hostPath).substr(slash + 1);
            hit = HostWildcardMatch(host, p.withPath ? std::string_view(*hostPath) : leaf);
        }
        if (hit) {
            p.matched = true;
            any = true;
        }
    }
    for (const std::string& exclude : excludes_) {
        if (MatchesPathParts(exclude, full)) return false;
    }
    return any;
}

bool EntrySelection::SelectsHostPath(const std::string& hostPath) {
    for (const std::string& exclude : hostExcludes_) {
        if (MatchesPathParts(exclude, hostPath)) return false;
    }
    bool any = patterns_.empty();
    const size_t slash = hostPath.rfind('/');
    const std::string_view leaf = slash == std::string::npos
                                      ? std::string_view(hostPath)
                                      : std::string_view(hostPath).substr(slash + 1);
    for (Pattern& p : patterns_) {
        const std::string host = HostPattern(p.typed);
        // The name must match letter for letter here; the DOS form serves just to know "*.*".
        if (p.dos == "*.*" ||
            HostWildcardMatch(host, p.withPath ? std::string_view(hostPath) : leaf)) {
            p.matched = true;
            any = true;
        }
    }
    return any;
}

// Call it after the last entry has gone through Selects or SelectsHostPath, for the marks are set
// there and a pattern not yet tried counts as unmatched.
void EntrySelection::ReportUnmatched(Outcome& outcome) const {
    for (const Pattern& p : patterns_) {
        if (p.matched) continue;
        Complain(Format(kWarnNoEntryMatches, {PrintableHost(p.typed)}));
        outcome.Raise(kExitWarning);
    }
}

}  // namespace zeb::cli
