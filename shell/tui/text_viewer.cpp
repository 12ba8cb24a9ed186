// text_viewer.cpp — text lines from a file, the scrolling view and its window.
#include "shell/tui/text_viewer.h"

#include <algorithm>
#include <array>

#include "os/dos.h"
#include "os/files.h"

namespace zeb::tui {

int readTextLines(std::string_view path, std::vector<std::string>& lines, size_t* longest) {
    lines.clear();
    if (longest != nullptr) *longest = 0;
    os::File file;
    if (const int error = os::Open(file, path, os::Access::Read); error != 0) return error;
    std::array<uint8_t, 32768> buffer;
    std::string line;
    bool pendingCr = false, lineOpen = false, ended = false;
    auto finish = [&] {
        lines.push_back(line);
        if (longest != nullptr) *longest = std::max(*longest, line.size());
        line.clear();
        lineOpen = false;
    };
    while (!ended) {
        const os::IoResult r = os::Read(file, buffer);
        if (r.error != 0) {
            os::Close(file);
            return r.error;
        }
        for (uint32_t i = 0; i < r.count && !ended; ++i) {
            const uint8_t c = buffer[i];
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') continue;  // CR LF is one line end
            }
            switch (c) {
            case 0x1A: ended = true; break;  // Ctrl+Z ends a DOS text
            case '\r': finish(); pendingCr = true; break;
            case '\n': finish(); break;
            case '\t':
                lineOpen = true;
                do {
                    if (line.size() < kMaxViewerLine) line += ' ';
                } while (line.size() % 8 != 0 && line.size() < kMaxViewerLine);
                break;
            default:
                lineOpen = true;
                if (line.size() < kMaxViewerLine) line += static_cast<char>(c);
                break;
            }
        }
        if (r.count < buffer.size()) break;
    }
    if (lineOpen) finish();
    return os::Close(file);
}

TextView::TextView(Rect bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar)
    : View(bounds), hBar_(hScrollBar), vBar_(vScrollBar) {
    options = kOptionSelectable;
    if (hBar_ != nullptr) hBar_->onChange = [this](int v) { scrollTo(v, top_); };
    if (vBar_ != nullptr) vBar_->onChange = [this](int v) { scrollTo(left_, v); };
    updateScrollBars();
}

void TextView::setLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    limitX_ = 0;
    for (const std::string& l : lines_) limitX_ = std::max(limitX_, static_cast<int>(l.size()));
    top_ = left_ = 0;
    updateScrollBars();
}

void TextView::scrollTo(int column, int row) {
    left_ = std::clamp(column, 0, std::max(0, limitX_ - width()));
    top_ = std::clamp(row, 0, std::max(0, heightLimit() - height()));
    updateScrollBars();
}

void TextView::updateScrollBars() {
    if (hBar_ != nullptr)
        hBar_->setParams(left_, 0, std::max(0, limitX_ - width()), std::max(1, width() - 1), 1);
    if (vBar_ != nullptr)
        vBar_->setParams(top_, 0, std::max(0, heightLimit() - height()),
                         std::max(1, height() - 1), 1);
}

void TextView::draw(Canvas& canvas) {
    const uint8_t attr = colour(Role::Text);
    canvas.fill(0, 0, width(), height(), ' ', attr);
    for (int y = 0; y < height(); ++y) {
        const int index = top_ + y;
        if (index >= heightLimit()) break;
        const std::string& line = lines_[index];
        if (static_cast<int>(line.size()) > left_)
            canvas.text(0, y, std::string_view(line).substr(left_), attr, width());
    }
}

bool TextView::handleEvent(Event& event) {
    if (event.kind == Event::Kind::WheelUp || event.kind == Event::Kind::WheelDown) {
        scrollTo(left_, top_ + (event.kind == Event::Kind::WheelUp ? -3 : 3));
        return true;
    }
    if (event.kind != Event::Kind::Key) return false;
    const os::PcKey& k = event.key;
    if (k.code != 0 && k.code != 0xE0) return false;
    const int page = std::max(1, height() - 1);
    switch (normalizedScan(k)) {
    case kScanUp: scrollTo(left_, top_ - 1); return true;
    case kScanDown: scrollTo(left_, top_ + 1); return true;
    case kScanLeft: scrollTo(left_ - 1, top_); return true;
    case kScanRight: scrollTo(left_ + 1, top_); return true;
    case kScanPgUp: scrollTo(left_, top_ - page); return true;
    case kScanPgDn: scrollTo(left_, top_ + page); return true;
    case kScanHome: scrollTo(0, top_); return true;
    case kScanEnd: scrollTo(limitX_, top_); return true;
    case kScanCtrlHome:
    case kScanCtrlPgUp: scrollTo(left_, 0); return true;
    case kScanCtrlEnd:
    case kScanCtrlPgDn: scrollTo(left_, heightLimit()); return true;
    case kScanCtrlLeft: scrollTo(left_ - 8, top_); return true;
    case kScanCtrlRight: scrollTo(left_ + 8, top_); return true;
    default: return false;
    }
}

TextViewerWindow::TextViewerWindow(Rect bounds, std::string title, std::vector<std::string> lines)
    : Window(bounds, std::move(title)) {
    const int w = width(), h = height();
    auto* v = insert(std::make_unique<ScrollBar>(Rect{w - 1, 1, w, h - 1}));
    auto* hb = insert(std::make_unique<ScrollBar>(Rect{std::min(18, w / 4), h - 1, w - 2, h}));
    view_ = insert(std::make_unique<TextView>(Rect{1, 1, w - 1, h - 1}, hb, v));
    view_->setLines(std::move(lines));
}

}  // namespace zeb::tui
