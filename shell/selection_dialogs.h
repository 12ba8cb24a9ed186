// selection_dialogs.h — the dialogs of the wildcard and date selections.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zeb {

// "Select per willcards": at most 10 characters, opening empty. Nothing when cancelled.
std::optional<std::string> AskWildcards();
// "Select from ... to ...": two dates of at most 8 characters, opening with "  /  /  ".
std::optional<std::pair<std::string, std::string>> AskFromTo();
// "Select before ..." and "Select after ...": one date.
std::optional<std::string> AskBefore();
std::optional<std::string> AskAfter();

}  // namespace zeb
