// list_box.h — a list of row texts in one or more columns with a vertical scroll bar.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shell/tui/view.h"
#include "shell/tui/window.h"

namespace zeb::tui {

// Rows flow down the first column, then the next. Each column is width / columns + 1 cells
// wide; a row's text starts one cell in and shows as much as fits before the column's divider.
// Keys: Up/Down, Left/Right (a column), PgUp/PgDn, Home/End, Ctrl+PgUp/PgDn; Space and a double
// click broadcast cmListItemSelected (info: this list) to the owner. The focused row is
// highlighted; an empty list shows nothing.
class ListBox : public View {
  public:
    ListBox(Rect bounds, int columns, ScrollBar* scrollBar);

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;
    void FocusChanged(bool focused) override;

    // Replaces the rows; the focus goes to row 0 (and the view to the top).
    void SetRows(std::vector<std::string> rows);
    // The rows; change texts in place, then drawView (the row count must not change).
    std::vector<std::string>& Rows() { return rows_; }
    const std::vector<std::string>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }

    // The focused row (0 for an empty list; never past the last row, even after Rows() shrank).
    int FocusedRow() const { return rows_.empty() ? 0 : std::min(focused_, RowCount() - 1); }
    // Focuses a row (clamped to the list) and scrolls it into view.
    void FocusRow(int row);
    int TopRow() const { return top_; }
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    // Rows visible at once.
    int PageSize() const { return Height() * columns_; }

    // Called whenever the user or focusRow moves the focus to another row, and when the list
    // gains the focus (with its focused row).
    std::function<void(int row)> onFocusChanged;

  private:
    void UpdateScrollBar();
    int RowAt(Point local) const;
    void SelectItem();
    std::vector<std::string> rows_;
    int columns_ = 1;
    int focused_ = 0;
    int top_ = 0;
    ScrollBar* scrollBar_;
};

}  // namespace zeb::tui
