// cli_select.cpp — entry patterns.
#include "launcher/cli/cli_select.h"

#include "launcher/cli/cli_host.h"
#include "launcher/cli/cli_text.h"
#include "os/codepage.h"
#include "os/dos.h"

namespace zeb::cli {

// Turns the typed patterns into upper-case CP437 with '/' separators, then tests archive entries
// against them. Selects marks each pattern that hits, and ReportUnmatched reads those marks, so it
// belongs after the last Selects call.
EntrySelection::EntrySelection(const std::vector<std::string>& patterns) {
    for (const std::string& typed : patterns) {
        Pattern p;
        p.typed = typed;
        p.dos = os::DosUpper(os::Utf8ToCp437Lossy(typed, '_'));
        // Both sides use '/', which fnmatch takes literally and never as an escape.
        for (char& c : p.dos) {
            if (c == '\\') c = '/';
        }
        while (p.dos.size() > 1 && p.dos.front() == '/') p.dos.erase(0, 1);
        // Tested after leading slashes are gone: "\A.TXT" matches by name alone, "SUB\*.TXT"
        // against the full path.
        p.withPath = p.dos.find('/') != std::string::npos;
        patterns_.push_back(std::move(p));
    }
}

bool EntrySelection::Selects(std::string_view storedPath, std::string_view displayName) {
    if (patterns_.empty()) return true;
    const std::string name = os::DosUpper(displayName);
    // Joined as is, so storedPath must bring its own trailing separator.
    std::string full = os::DosUpper(storedPath) + name;
    for (char& c : full) {
        if (c == '\\') c = '/';
    }
    bool any = false;
    // No early exit, or a later pattern matching the same entry would be reported as unmatched.
    for (Pattern& p : patterns_) {
        // As a plain wildcard "*.*" would miss names without a dot, such as "README".
        const bool hit =
            p.dos == "*.*" || p.dos == "*" || HostWildcardMatch(p.dos, p.withPath ? full : name);
        if (hit) {
            p.matched = true;
            any = true;
        }
    }
    return any;
}

void EntrySelection::ReportUnmatched(Outcome& outcome) const {
    for (const Pattern& p : patterns_) {
        if (p.matched) continue;
        Complain("warning: no entry matches '" + PrintableHost(p.typed) + "'");
        outcome.Raise(kExitWarning);
    }
}

}  // namespace zeb::cli
