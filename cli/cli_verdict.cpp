// cli_verdict.cpp — judging tested entries by their check values and the key they imply.
#include "cli/cli_verdict.h"

#include <map>

#include "cli/cli_exit.h"
#include "cli/cli_texts.h"
#include "support/format.h"

namespace zeb::cli {

// Turns the stored and computed check values of tested entries into verdicts, in two passes. The
// first counts how many undamaged protected entries imply each key; the second judges the entries
// in input order against those counts, so the result lines up with the input by index. VerdictText
// and VerdictExitCode then map a single verdict to its text and its exit code.
std::vector<Verdict> JudgeEntries(const std::vector<CheckedEntry>& entries,
                                  const std::optional<PasswordKey>& key) {
    // How many intact-looking protected entries imply each key.
    std::map<PasswordKey, int> implied;
    int protectedCount = 0;
    for (const CheckedEntry& e : entries) {
        if (e.damaged || !e.protectedEntry) continue;
        ++implied[XorKey(e.stored, e.computed)];
        ++protectedCount;
    }
    std::vector<Verdict> verdicts;
    verdicts.reserve(entries.size());
    for (const CheckedEntry& e : entries) {
        if (e.damaged) {
            verdicts.push_back(Verdict::Damaged);
        } else if (!e.protectedEntry) {
            verdicts.push_back(e.stored == e.computed ? Verdict::Ok : Verdict::BadCheck);
        } else {
            const PasswordKey k = XorKey(e.stored, e.computed);
            // One protected entry alone has nothing to disagree with, so it counts as consistent.
            // With implied keys A, A, B and no password, both A entries become ProtectedIntact and
            // B becomes BadCheck.
            const bool consistent = implied[k] >= 2 || protectedCount == 1;
            if (key && k == *key)
                verdicts.push_back(Verdict::Ok);
            else if (!consistent)
                verdicts.push_back(Verdict::BadCheck);
            else
                verdicts.push_back(key ? Verdict::WrongPassword : Verdict::ProtectedIntact);
        }
    }
    return verdicts;
}

std::string_view VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok:
            return kVerdictOk;
        case Verdict::BadCheck:
            return kVerdictBadCheck;
        case Verdict::Damaged:
            return kVerdictDamaged;
        case Verdict::WrongPassword:
            return kVerdictWrongPassword;
        case Verdict::ProtectedIntact:
            return kVerdictProtectedIntact;
    }
    return "";
}

int VerdictExitCode(Verdict verdict) {
    switch (verdict) {
        case Verdict::BadCheck:
            return kExitBadCheck;
        case Verdict::Damaged:
            return kExitDamaged;
        case Verdict::WrongPassword:
            return kExitWrongPassword;
        // Ok and ProtectedIntact both land here: a protected entry tested without a password is no
        // failure.
        default:
            return kExitOk;
    }
}

}  // namespace zeb::cli
