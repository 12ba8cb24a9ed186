// list_box.cpp — list boxes of one or more columns.
#include "shell/tui/list_box.h"

#include <algorithm>

#include "shell/tui/application.h"

namespace zeb::tui {

ListBox::ListBox(Rect bounds, int columns, ScrollBar* scrollBar)
    : View(bounds), columns_(std::max(1, columns)), scrollBar_(scrollBar) {
    options = kOptionSelectable;
    if (scrollBar_ != nullptr) scrollBar_->onChange = [this](int value) { focusRow(value); };
    updateScrollBar();
}

void ListBox::setRows(std::vector<std::string> rows) {
    rows_ = std::move(rows);
    focused_ = 0;
    top_ = 0;
    updateScrollBar();
}

void ListBox::setColumns(int columns) {
    columns_ = std::max(1, columns);
    focusRow(focused_);
}

void ListBox::focusRow(int row) {
    const int n = rowCount();
    const int old = focused_;
    focused_ = n == 0 ? 0 : std::clamp(row, 0, n - 1);
    const int h = std::max(1, height());
    if (focused_ < top_) {
        top_ = columns_ == 1 ? focused_ : focused_ - focused_ % h;
    } else if (focused_ >= top_ + pageSize()) {
        top_ = columns_ == 1 ? focused_ - h + 1 : focused_ - focused_ % h - h * (columns_ - 1);
    }
    top_ = std::max(0, top_);
    updateScrollBar();
    if (focused_ != old && onFocusChanged) onFocusChanged(focused_);
}

void ListBox::focusChanged(bool focused) {
    if (focused && onFocusChanged && rowCount() > 0) onFocusChanged(focused_);
}

void ListBox::updateScrollBar() {
    if (scrollBar_ == nullptr) return;
    scrollBar_->setParams(focused_, 0, std::max(0, rowCount() - 1), std::max(1, pageSize() - 1),
                          1);
}

void ListBox::draw(Canvas& canvas) {
    const bool active = isFocused();
    const uint8_t normal = colour(Role::ListNormal);
    const uint8_t lit = colour(active ? Role::ListFocused : Role::ListSelected);
    const uint8_t divider = colour(Role::ListDivider);
    const int h = height();
    const int colWidth = width() / columns_ + 1;
    for (int c = 0; c < columns_; ++c) {
        const int x0 = c * colWidth;
        for (int y = 0; y < h; ++y) {
            const int index = top_ + c * h + y;
            const bool has = index < rowCount();
            const uint8_t attr = has && index == focused_ ? lit : normal;
            canvas.fill(x0, y, colWidth - 1, 1, ' ', attr);
            if (has) canvas.text(x0 + 1, y, rows_[index], attr, colWidth - 2);
            canvas.put(x0 + colWidth - 1, y, 179, divider);
        }
    }
}

int ListBox::rowAt(Point local) const {
    if (!extent().contains(local)) return -1;
    const int colWidth = width() / columns_ + 1;
    const int c = local.x / colWidth;
    if (c >= columns_) return -1;
    const int index = top_ + c * height() + local.y;
    return index < rowCount() ? index : -1;
}

void ListBox::selectItem() { message(owner(), cmListItemSelected, this); }

bool ListBox::handleEvent(Event& event) {
    const int h = std::max(1, height());
    if (event.kind == Event::Kind::Key) {
        const os::PcKey& k = event.key;
        if (k.code == ' ' && (k.shift & (os::kAlt | os::kCtrl)) == 0) {
            if (rowCount() > 0) selectItem();
            return true;
        }
        if (k.code != 0 && k.code != 0xE0) return false;
        switch (normalizedScan(k)) {
        case kScanUp: focusRow(focused_ - 1); return true;
        case kScanDown: focusRow(focused_ + 1); return true;
        case kScanLeft:
            if (columns_ == 1) return false;
            focusRow(focused_ - h);
            return true;
        case kScanRight:
            if (columns_ == 1) return false;
            focusRow(focused_ + h);
            return true;
        case kScanPgUp: focusRow(focused_ - pageSize()); return true;
        case kScanPgDn: focusRow(focused_ + pageSize()); return true;
        case kScanHome:
        case kScanCtrlPgUp:
        case kScanCtrlHome: focusRow(0); return true;
        case kScanEnd:
        case kScanCtrlPgDn:
        case kScanCtrlEnd: focusRow(rowCount() - 1); return true;
        default: return false;
        }
    }
    Application* app = application();
    switch (event.kind) {
    case Event::Kind::WheelUp: focusRow(focused_ - 3); return true;
    case Event::Kind::WheelDown: focusRow(focused_ + 3); return true;
    case Event::Kind::MouseDown: {
        const int index = rowAt(toLocal(event.mouse.x, event.mouse.y));
        if (index >= 0) focusRow(index);
        if (index >= 0 && event.mouse.doubleClick) {
            selectItem();
        } else if (app != nullptr) {
            app->captureMouse(this);
        }
        return true;
    }
    case Event::Kind::MouseMove:
    case Event::Kind::MouseUp: {
        const Point p = toLocal(event.mouse.x, event.mouse.y);
        if (p.y < 0) {
            focusRow(focused_ - 1);
        } else if (p.y >= h) {
            focusRow(focused_ + 1);
        } else {
            const int index = rowAt({std::clamp(p.x, 0, width() - 1), p.y});
            if (index >= 0) focusRow(index);
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace zeb::tui
