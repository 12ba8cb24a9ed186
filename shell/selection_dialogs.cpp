// selection_dialogs.cpp — the dialogs of the wildcard and date selections.
#include "shell/selection_dialogs.h"

#include <memory>

#include "shell/shell_texts.h"
#include "shell/tui/dialog.h"

namespace zeb {
namespace {

// A dialog at (20,8)-(60,16) of the desktop with "~O~k" and "Cancel".
std::unique_ptr<tui::Dialog> SelectionDialog(std::string_view title) {
    return std::make_unique<tui::Dialog>(tui::Rect{20, 8, 60, 16}, std::string(title));
}

void AddButtons(tui::Dialog& dialog) {
    dialog.insert(std::make_unique<tui::Button>(tui::Rect{5, 5, 15, 7}, std::string(kOkButton),
                                                tui::cmOK, true));
    dialog.insert(std::make_unique<tui::Button>(tui::Rect{20, 5, 30, 7}, std::string(kCancelButton),
                                                tui::cmCancel));
}

tui::InputLine* AddInput(tui::Dialog& dialog, tui::Rect label, std::string_view text,
                         tui::Rect input, int maxLength) {
    // The input line goes in before its label because the label needs the pointer to it. The
    // dialog owns both; the pointer returned is only for the caller to select the line.
    auto* line = dialog.insert(std::make_unique<tui::InputLine>(input, maxLength));
    dialog.insert(std::make_unique<tui::Label>(label, std::string(text), line));
    return line;
}

std::optional<std::string> AskDate(std::string_view title, std::string_view label,
                                   tui::Rect labelBounds) {
    auto dialog = SelectionDialog(title);
    tui::InputLine* input = AddInput(*dialog, labelBounds, label, {3, 3, 13, 4}, 8);
    AddButtons(*dialog);
    // Must happen before ExecuteDialog, which takes the dialog over; the input pointer is not used
    // after that call.
    input->select();
    // The same string carries the opening text into the dialog and the typed text out of it.
    std::string date(kEmptyDate);
    if (tui::ExecuteDialog(std::move(dialog), date) != tui::cmOK) return std::nullopt;
    return date;
}

}  // namespace

std::optional<std::string> AskWildcards() {
    auto dialog = SelectionDialog(kWildcardTitle);
    tui::InputLine* input = AddInput(*dialog, {2, 2, 13, 3}, kWildcardLabel, {3, 3, 25, 4}, 10);
    AddButtons(*dialog);
    input->select();
    std::string text;
    // An empty input confirmed with OK comes back as an empty string, which differs from the
    // nullopt of a cancelled dialog.
    if (tui::ExecuteDialog(std::move(dialog), text) != tui::cmOK) return std::nullopt;
    return text;
}

std::optional<std::pair<std::string, std::string>> AskFromTo() {
    auto dialog = SelectionDialog(kFromToTitle);
    tui::InputLine* from = AddInput(*dialog, {2, 2, 17, 3}, kFromLabel, {3, 3, 13, 4}, 8);
    AddInput(*dialog, {22, 2, 35, 3}, kToLabel, {23, 3, 33, 4}, 8);
    AddButtons(*dialog);
    from->select();
    // The two strings are passed in the order in which the input lines were inserted, From before
    // To. Changing one order without the other would swap the dates.
    std::string first(kEmptyDate), last(kEmptyDate);
    if (tui::ExecuteDialog(std::move(dialog), first, last) != tui::cmOK) return std::nullopt;
    return std::make_pair(first, last);
}

std::optional<std::string> AskBefore() {
    return AskDate(kBeforeTitle, kBeforeLabel, {2, 2, 18, 3});
}

std::optional<std::string> AskAfter() { return AskDate(kAfterTitle, kAfterLabel, {2, 2, 17, 3}); }

}  // namespace zeb
