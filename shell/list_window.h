// list_window.h — what the directory and archive windows share: a list of row texts with a
// scroll bar on the right frame, and the selection commands of the Select menu.
#pragma once

#include <string>

#include "shell/command_table.h"
#include "shell/list_rows.h"
#include "shell/tui/list_box.h"
#include "shell/tui/window.h"

namespace zeb {

class ListWindow : public tui::Window {
  public:
    // listBounds in window coordinates; the scroll bar takes the column right of it.
    ListWindow(tui::Rect bounds, std::string title, ListKind kind, tui::Rect listBounds,
               int columns);

    // The selection commands (and the list's item-selected notification as cmToggleSelect).
    bool HandleEvent(tui::Event& event) override;

    tui::ListBox& List() { return *list_; }
    std::vector<std::string>& Rows() { return list_->Rows(); }
    ListKind kind() const { return kind_; }
    // The focused row, or nothing for an empty list.
    const std::string* FocusedRow();

    // Recomputes selectedCount and selectedBytes of the run state from the marks.
    virtual void CountMarks() = 0;
    // Gives the window new rows and focuses a row (row 0 when focus is outside the list).
    void ShowRows(std::vector<std::string> rows, int32_t focus);

    // Runs one selection command; returns whether the command was one.
    bool RunSelectionCommand(Command command);

  private:
    tui::ListBox* list_;
    ListKind kind_;
};

}  // namespace zeb
