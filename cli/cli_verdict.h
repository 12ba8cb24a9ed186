// cli_verdict.h — the honest judgement of a tested entry. The check value is a 4-byte XOR of
// the data; for a protected entry the stored value XOR the computed one is the password key
// itself, so entries packed with one password agree on it: an entry that disagrees with the
// others is damaged, a key that the others share but the given password does not make is a
// wrong password, and without any password the agreeing entries are intact.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"

namespace zeb::cli {

enum class Verdict { Ok, BadCheck, Damaged, WrongPassword, ProtectedIntact };

struct CheckedEntry {
    bool damaged = false;         // the compressed stream was broken or ended early
    bool protectedEntry = false;  // the password flag of the entry's last part
    CheckValue stored{};          // as the header holds it
    CheckValue computed{};        // of the unpacked bytes
};

// One verdict per entry. key: the key of the password given, none without a password.
std::vector<Verdict> JudgeEntries(const std::vector<CheckedEntry>& entries,
                                  const std::optional<PasswordKey>& key);

std::string_view VerdictText(Verdict verdict);  // "OK", "BAD CHECK", ...
// Exit code of a verdict: 0, 3, 9 or 10.
int VerdictExitCode(Verdict verdict);

}  // namespace zeb::cli
