// selection_dialogs.h — the dialogs of the wildcard and date selections.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zeb {

// "Select per willcards": at most 10 characters, opening empty. Nothing when cancelled.
std::optional<std::string> askWildcards();
// "Select from ... to ...": two dates of at most 8 characters, opening with "  /  /  ".
std::optional<std::pair<std::string, std::string>> askFromTo();
// "Select before ..." and "Select after ...": one date.
std::optional<std::string> askBefore();
std::optional<std::string> askAfter();

}  // namespace zeb
