// list_window.cpp — the list part of both windows and the Select menu's commands.
#include "shell/list_window.h"

#include <memory>

#include "os/dos.h"
#include "shell/selection.h"
#include "shell/selection_dialogs.h"

namespace zeb {

// Couples a list box of row texts with a scroll bar and carries out the selection commands on it.
// An event reaches HandleEvent, goes to RunSelectionCommand, and a selection function there
// changes the marks inside the list's own row vector. When that function asks for a recount, the
// derived window's CountMarks runs before the redraw. Events that are not handled here go on to
// the base window.
ListWindow::ListWindow(tui::Rect bounds, std::string caption, ListKind kind, tui::Rect listBounds,
                       int columns)
    : tui::Window(bounds, std::move(caption)), kind_(kind) {
    frameFlags = 0;  // neither moved nor closed with the mouse
    auto* scrollBar = insert(std::make_unique<tui::ScrollBar>(
        tui::Rect{listBounds.bx, listBounds.ay, listBounds.bx + 1, listBounds.by}));
    list_ = insert(std::make_unique<tui::ListBox>(listBounds, columns, scrollBar));
}

// The pointer leads into the list's row vector, so it must not be kept across ShowRows or another
// change to that vector.
const std::string* ListWindow::FocusedRow() {
    if (list_->RowCount() == 0) return nullptr;
    return &list_->Rows()[static_cast<size_t>(list_->FocusedRow())];
}

void ListWindow::ShowRows(std::vector<std::string> rows, int32_t focus) {
    list_->SetRows(std::move(rows));
    // Checked after SetRows, because the limit is the new row count. A focus of 7 in a list of 5
    // rows becomes 0, and so does any focus in an empty list.
    if (focus < 0 || focus >= list_->RowCount()) focus = 0;
    list_->FocusRow(focus);
}

bool ListWindow::RunSelectionCommand(Command command) {
    std::vector<std::string>& r = Rows();
    const size_t focus = static_cast<size_t>(list_->FocusedRow());
    bool recount = false;
    switch (command) {
        case cmToggleSelect:
            recount = ToggleSelect(r, kind_, focus);
            break;
        case cmSelectAndNext: {
            size_t next = focus;
            // next goes in as the focused row and comes back as the row to focus.
            recount = SelectAndNext(r, kind_, next);
            list_->FocusRow(static_cast<int>(next));
            break;
        }
        case cmSelectAllFiles:
            recount = SelectAllFiles(r, kind_);
            break;
        case cmSelectAllWithDirs:
            // Returning false leaves the command unconsumed in an archive window, so HandleEvent
            // passes it to the base class.
            if (kind_ != ListKind::Directory) return false;
            recount = SelectAllWithDirs(r);
            break;
        case cmUnselectAll:
            recount = UnselectAll(r, kind_);
            break;
        case cmSelectToBottom:
            recount = SelectToBottom(r, kind_, focus);
            break;
        case cmSelectToTop:
            recount = SelectToTop(r, kind_, focus);
            break;
        case cmSelectWildcards:
            // A dialog that returns nothing leaves recount false and the marks alone, but the
            // command still counts as handled.
            if (const auto input = AskWildcards()) recount = SelectWildcards(r, kind_, *input);
            break;
        case cmSelectFromTo:
            if (const auto range = AskFromTo())
                recount = SelectFromTo(r, kind_, range->first, range->second);
            break;
        case cmSelectBefore:
            if (const auto date = AskBefore()) recount = SelectBefore(r, kind_, *date);
            break;
        case cmSelectAfter:
            if (const auto date = AskAfter()) recount = SelectAfter(r, kind_, *date);
            break;
        case cmSelectToday:
            recount = SelectToday(r, kind_, os::DosNow());
            break;
        default:
            return false;
    }
    if (recount) CountMarks();
    DrawView();
    return true;
}

bool ListWindow::HandleEvent(tui::Event& event) {
    if (event.kind == tui::Event::Kind::CommandEvent && RunSelectionCommand(event.command)) {
        event.clear();
        return true;
    }
    // The comparison with list_ keeps a selection in some other list from toggling a row here.
    if (event.kind == tui::Event::Kind::Broadcast && event.command == tui::cmListItemSelected &&
        event.info == list_) {
        RunSelectionCommand(cmToggleSelect);
        return true;
    }
    return tui::Window::HandleEvent(event);
}

}  // namespace zeb
