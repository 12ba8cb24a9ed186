// list_box.cpp — list boxes of one or more columns.
#include "shell/tui/list_box.h"

#include <algorithm>

#include "shell/tui/application.h"

namespace zeb::tui {

// Keeps a list of row texts with one focused row and scrolls so that this row stays visible. Keys,
// wheel, mouse and the scroll bar all move the focus through FocusRow, which clamps the row,
// adjusts the first visible row, updates the bar and reports a change. Draw and RowAt use the same
// column arithmetic and must be changed together, or clicks would hit other rows than those shown.
ListBox::ListBox(Rect bounds, int columns, ScrollBar* scrollBar)
    : View(bounds), columns_(std::max(1, columns)), scrollBar_(scrollBar) {
    options = kOptionSelectable;
    // The bar keeps a callback to this list, so it must not report a change once the list is gone.
    if (scrollBar_ != nullptr) scrollBar_->onChange = [this](int value) { FocusRow(value); };
    UpdateScrollBar();
}

// Resets the focus directly and not through FocusRow, so onFocusChanged is not called for the new
// rows.
void ListBox::SetRows(std::vector<std::string> rows) {
    rows_ = std::move(rows);
    focused_ = 0;
    top_ = 0;
    UpdateScrollBar();
}

void ListBox::SetColumns(int columns) {
    columns_ = std::max(1, columns);
    // Focusing the same row again scrolls it back into view if the new page size left it outside.
    FocusRow(focused_);
}

void ListBox::FocusRow(int row) {
    const int n = RowCount();
    const int old = focused_;
    focused_ = n == 0 ? 0 : std::clamp(row, 0, n - 1);
    const int h = std::max(1, Height());
    if (focused_ < top_) {
        // With several columns the top row moves in steps of whole columns, so rows keep their
        // height on screen.
        top_ = columns_ == 1 ? focused_ : focused_ - focused_ % h;
    } else if (focused_ >= top_ + PageSize()) {
        // With height 18 and two columns, row 36 gives 36 - 0 - 18 = 18, which puts it at the head
        // of the second column. In one column, row 18 gives top row 1.
        top_ = columns_ == 1 ? focused_ - h + 1 : focused_ - focused_ % h - h * (columns_ - 1);
    }
    // A list of height 0 has page size 0 but h is 1, so row 0 in two columns would give -1.
    top_ = std::max(0, top_);
    UpdateScrollBar();
    // Called last, so the callback sees the scroll position and the bar already updated.
    if (focused_ != old && onFocusChanged) onFocusChanged(focused_);
}

// Reports the current row although it has not moved, so that the owner can show details for it at
// once.
void ListBox::FocusChanged(bool focused) {
    if (focused && onFocusChanged && RowCount() > 0) onFocusChanged(focused_);
}

void ListBox::UpdateScrollBar() {
    if (scrollBar_ == nullptr) return;
    // An empty list gets the range 0 to 0, and the page step stays at least 1.
    scrollBar_->SetParams(focused_, 0, std::max(0, RowCount() - 1), std::max(1, PageSize() - 1), 1);
}

void ListBox::Draw(Canvas& canvas) {
    const bool active = IsFocused();
    const uint8_t normal = Colour(Role::ListNormal);
    const uint8_t lit = Colour(active ? Role::ListFocused : Role::ListSelected);
    const uint8_t divider = Colour(Role::ListDivider);
    const int h = Height();
    // Width 78 in two columns gives 40: 39 filled cells, of which up to 38 hold text, and then the
    // divider.
    const int colWidth = Width() / columns_ + 1;
    for (int c = 0; c < columns_; ++c) {
        const int x0 = c * colWidth;
        for (int y = 0; y < h; ++y) {
            const int index = top_ + c * h + y;
            const bool has = index < RowCount();
            const uint8_t attr = has && index == focused_ ? lit : normal;
            canvas.fill(x0, y, colWidth - 1, 1, ' ', attr);
            if (has) canvas.Text(x0 + 1, y, rows_[index], attr, colWidth - 2);
            canvas.put(x0 + colWidth - 1, y, 179, divider);
        }
    }
}

// Returns -1 outside the list and on blank cells after the last row.
int ListBox::RowAt(Point local) const {
    if (!Extent().contains(local)) return -1;
    const int colWidth = Width() / columns_ + 1;
    const int c = local.x / colWidth;
    if (c >= columns_) return -1;
    const int index = top_ + c * Height() + local.y;
    return index < RowCount() ? index : -1;
}

void ListBox::SelectItem() { Message(Owner(), cmListItemSelected, this); }

bool ListBox::HandleEvent(Event& event) {
    const int h = std::max(1, Height());
    if (event.kind == Event::Kind::Key) {
        const os::PcKey& k = event.key;
        // Space is consumed even by an empty list, but then nothing is sent.
        if (k.code == ' ' && (k.shift & (os::kAlt | os::kCtrl)) == 0) {
            if (RowCount() > 0) SelectItem();
            return true;
        }
        // Extended keys carry code 0 or 0xE0. Character keys such as Enter are left to the owner.
        if (k.code != 0 && k.code != 0xE0) return false;
        switch (NormalizedScan(k)) {
            case kScanUp:
                FocusRow(focused_ - 1);
                return true;
            case kScanDown:
                FocusRow(focused_ + 1);
                return true;
            case kScanLeft:
                // A single column has nowhere to go sideways, so the key stays free for the owner.
                if (columns_ == 1) return false;
                FocusRow(focused_ - h);
                return true;
            case kScanRight:
                if (columns_ == 1) return false;
                FocusRow(focused_ + h);
                return true;
            case kScanPgUp:
                FocusRow(focused_ - PageSize());
                return true;
            case kScanPgDn:
                FocusRow(focused_ + PageSize());
                return true;
            case kScanHome:
            case kScanCtrlPgUp:
            case kScanCtrlHome:
                FocusRow(0);
                return true;
            case kScanEnd:
            case kScanCtrlPgDn:
            case kScanCtrlEnd:
                FocusRow(RowCount() - 1);
                return true;
            default:
                return false;
        }
    }
    Application* app = application();
    switch (event.kind) {
        case Event::Kind::WheelUp:
            FocusRow(focused_ - 3);
            return true;
        case Event::Kind::WheelDown:
            FocusRow(focused_ + 3);
            return true;
        case Event::Kind::MouseDown: {
            const int index = RowAt(ToLocal(event.mouse.x, event.mouse.y));
            if (index >= 0) FocusRow(index);
            if (index >= 0 && event.mouse.doubleClick) {
                SelectItem();
            } else if (app != nullptr) {
                // Capturing the mouse lets a drag continue outside the list, where the move events
                // below scroll it.
                app->CaptureMouse(this);
            }
            return true;
        }
        case Event::Kind::MouseMove:
        case Event::Kind::MouseUp: {
            const Point p = ToLocal(event.mouse.x, event.mouse.y);
            // Above or below the list, each event moves the focus by one row.
            if (p.y < 0) {
                FocusRow(focused_ - 1);
            } else if (p.y >= h) {
                FocusRow(focused_ + 1);
            } else {
                const int index = RowAt({std::clamp(p.x, 0, Width() - 1), p.y});
                if (index >= 0) FocusRow(index);
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace zeb::tui
