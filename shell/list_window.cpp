// list_window.cpp — the list part of both windows and the Select menu's commands.
#include "shell/list_window.h"

#include <memory>

#include "os/dos.h"
#include "shell/selection.h"
#include "shell/selection_dialogs.h"

namespace zeb {

ListWindow::ListWindow(tui::Rect bounds, std::string caption, ListKind kind, tui::Rect listBounds,
                       int columns)
    : tui::Window(bounds, std::move(caption)), kind_(kind) {
    frameFlags = 0;  // neither moved nor closed with the mouse
    auto* scrollBar = insert(std::make_unique<tui::ScrollBar>(
        tui::Rect{listBounds.bx, listBounds.ay, listBounds.bx + 1, listBounds.by}));
    list_ = insert(std::make_unique<tui::ListBox>(listBounds, columns, scrollBar));
}

const std::string* ListWindow::focusedRow() {
    if (list_->rowCount() == 0) return nullptr;
    return &list_->rows()[static_cast<size_t>(list_->focusedRow())];
}

void ListWindow::showRows(std::vector<std::string> rows, int32_t focus) {
    list_->setRows(std::move(rows));
    if (focus < 0 || focus >= list_->rowCount()) focus = 0;
    list_->focusRow(focus);
}

bool ListWindow::runSelectionCommand(Command command) {
    std::vector<std::string>& r = rows();
    const size_t focus = static_cast<size_t>(list_->focusedRow());
    bool recount = false;
    switch (command) {
    case cmToggleSelect: recount = ToggleSelect(r, kind_, focus); break;
    case cmSelectAndNext: {
        size_t next = focus;
        recount = SelectAndNext(r, kind_, next);
        list_->focusRow(static_cast<int>(next));
        break;
    }
    case cmSelectAllFiles: recount = SelectAllFiles(r, kind_); break;
    case cmSelectAllWithDirs:
        if (kind_ != ListKind::Directory) return false;
        recount = SelectAllWithDirs(r);
        break;
    case cmUnselectAll: recount = UnselectAll(r, kind_); break;
    case cmSelectToBottom: recount = SelectToBottom(r, kind_, focus); break;
    case cmSelectToTop: recount = SelectToTop(r, kind_, focus); break;
    case cmSelectWildcards:
        if (const auto input = askWildcards()) recount = SelectWildcards(r, kind_, *input);
        break;
    case cmSelectFromTo:
        if (const auto range = askFromTo())
            recount = SelectFromTo(r, kind_, range->first, range->second);
        break;
    case cmSelectBefore:
        if (const auto date = askBefore()) recount = SelectBefore(r, kind_, *date);
        break;
    case cmSelectAfter:
        if (const auto date = askAfter()) recount = SelectAfter(r, kind_, *date);
        break;
    case cmSelectToday: recount = SelectToday(r, kind_, os::DosNow()); break;
    default: return false;
    }
    if (recount) countMarks();
    drawView();
    return true;
}

bool ListWindow::handleEvent(tui::Event& event) {
    if (event.kind == tui::Event::Kind::CommandEvent && runSelectionCommand(event.command)) {
        event.clear();
        return true;
    }
    if (event.kind == tui::Event::Kind::Broadcast && event.command == tui::cmListItemSelected &&
        event.info == list_) {
        runSelectionCommand(cmToggleSelect);
        return true;
    }
    return tui::Window::handleEvent(event);
}

}  // namespace zeb
