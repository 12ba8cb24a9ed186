// text_viewer.cpp — text lines from a file, the scrolling view and its window.
#include "shell/tui/text_viewer.h"

#include <algorithm>
#include <array>

#include "os/dos.h"
#include "os/files.h"

namespace zeb::tui {

namespace {

// Turns a DOS or host text file into lines cut to a fixed length and shows them in a scrolling
// view. ReadTextLines reads the file in blocks, decodes them and splits them; for host texts a
// first pass finds the encoding. TextViewerWindow hands such lines to a TextView and joins it to
// two scroll bars. Keys, wheel and bars all end in ScrollTo, which keeps the position in range and
// writes it back to the bars.
constexpr uint8_t kCtrlZ = 0x1A;

// The encoding of a host text up to its first Ctrl+Z; the file is back at its start.
int FindEncoding(os::File& file, os::TextEncoding& encoding) {
    std::array<uint8_t, 32768> buffer;
    os::TextClassifier classifier;
    for (;;) {
        const os::IoResult r = os::Read(file, buffer);
        if (r.error != 0) return r.error;
        const auto* begin = buffer.data();
        const auto* stop = std::find(begin, begin + r.count, kCtrlZ);
        classifier.Add(std::string_view(reinterpret_cast<const char*>(begin),
                                        static_cast<size_t>(stop - begin)));
        // A block that is not full is taken as the end of the file, so the loop needs no extra
        // read.
        if (stop != begin + r.count || r.count < buffer.size()) break;
    }
    encoding = classifier.Result();
    // ReadTextLines goes on with the same open file, so its own pass must start at byte 0 again.
    return os::Seek(file, 0);
}

}  // namespace

// Of the fields in read, hostText is input and stays as the caller set it; the others are reset
// before the file is opened. After a read error, lines keeps what was finished up to then, so
// callers must look at the result first.
int ReadTextLines(std::string_view path, std::vector<std::string>& lines, TextRead* read) {
    TextRead ignored;
    TextRead& found = read != nullptr ? *read : ignored;
    lines.clear();
    found.longest = 0;
    found.size = 0;
    found.stoppedAt = 0xFFFFFFFF;
    found.encoding = os::TextEncoding::Cp437;
    os::File file;
    if (const int error = os::Open(file, path, os::Access::Read); error != 0) return error;
    if (const int error = os::Size(file, found.size); error != 0) {
        os::Close(file);
        return error;
    }
    if (found.hostText) {
        if (const int error = FindEncoding(file, found.encoding); error != 0) {
            os::Close(file);
            return error;
        }
    }
    os::TextDecoder decoder(found.encoding);
    std::array<uint8_t, 32768> buffer;
    std::string line;
    // These live outside the read loop because a line, or a CR LF pair, may be split between two
    // blocks. lineOpen tells a started line from none: "A" and "A" plus LF both give one line, and
    // an empty file gives no line.
    bool pendingCr = false, lineOpen = false, ended = false;
    uint32_t offset = 0;
    auto finish = [&] {
        lines.push_back(line);
        found.longest = std::max(found.longest, line.size());
        line.clear();
        lineOpen = false;
    };
    while (!ended) {
        const os::IoResult r = os::Read(file, buffer);
        if (r.error != 0) {
            os::Close(file);
            return r.error;
        }
        const auto* begin = buffer.data();
        const auto* stop = std::find(begin, begin + r.count, kCtrlZ);
        if (stop != begin + r.count) {  // Ctrl+Z ends a DOS text
            ended = true;
            const uint32_t at = offset + static_cast<uint32_t>(stop - begin);
            // A Ctrl+Z as the last byte is not reported. In a file of 100 bytes, one at offset 99
            // leaves stoppedAt alone, while one at 98 sets it to 98.
            if (at + 1 < found.size) found.stoppedAt = at;
        }
        const std::string text = decoder.Decode(std::string_view(
            reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin)));
        for (const char ch : text) {
            const auto c = static_cast<uint8_t>(ch);
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') continue;  // CR LF is one line end
            }
            switch (c) {
                case '\r':
                    finish();
                    pendingCr = true;
                    break;
                case '\n':
                    finish();
                    break;
                case '\t':
                    lineOpen = true;
                    // The body runs before the test, so a tab at a multiple of 8 still moves on:
                    // size 3 grows to 8, and size 8 grows to 16. The second limit test ends the
                    // loop at 255, which is no multiple of 8.
                    do {
                        if (line.size() < kMaxViewerLine) line += ' ';
                    } while (line.size() % 8 != 0 && line.size() < kMaxViewerLine);
                    break;
                default:
                    lineOpen = true;
                    // Characters past the limit are dropped, but the line stays open until its
                    // real end, so a long line never spills into a second one.
                    if (line.size() < kMaxViewerLine) line += static_cast<char>(c);
                    break;
            }
        }
        // Counts bytes of the file, not decoded characters, because stoppedAt is a file offset.
        offset += r.count;
        if (r.count < buffer.size()) break;
    }
    // The last line may lack a line end. After a final CR or LF nothing is open, so no empty line
    // is added.
    if (lineOpen) finish();
    return os::Close(file);
}

TextView::TextView(Rect bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar)
    : View(bounds), hBar_(hScrollBar), vBar_(vScrollBar) {
    options = kOptionSelectable;
    // Each bar changes one axis and passes the other through. ScrollTo answers with SetParams,
    // which does not call onChange, so view and bar cannot call each other in a loop. The
    // callbacks hold this, so a bar must not report changes once the view is gone.
    if (hBar_ != nullptr) hBar_->onChange = [this](int v) { ScrollTo(v, top_); };
    if (vBar_ != nullptr) vBar_->onChange = [this](int v) { ScrollTo(left_, v); };
    UpdateScrollBars();
}

void TextView::SetLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    limitX_ = 0;
    for (const std::string& l : lines_) limitX_ = std::max(limitX_, static_cast<int>(l.size()));
    top_ = left_ = 0;
    UpdateScrollBars();
}

void TextView::ScrollTo(int column, int row) {
    // Callers may pass values out of range and rely on this clamp. With a longest line of 100 and
    // a width of 78, the column stays in 0..22; when the text fits, it stays 0.
    left_ = std::clamp(column, 0, std::max(0, limitX_ - Width()));
    top_ = std::clamp(row, 0, std::max(0, HeightLimit() - Height()));
    UpdateScrollBars();
}

void TextView::UpdateScrollBars() {
    // A page is one cell less than the view, so one old row or column stays in sight after paging.
    if (hBar_ != nullptr)
        hBar_->SetParams(left_, 0, std::max(0, limitX_ - Width()), std::max(1, Width() - 1), 1);
    if (vBar_ != nullptr)
        vBar_->SetParams(top_, 0, std::max(0, HeightLimit() - Height()), std::max(1, Height() - 1),
                         1);
}

void TextView::Draw(Canvas& canvas) {
    const uint8_t attr = Colour(Role::Text);
    canvas.fill(0, 0, Width(), Height(), ' ', attr);
    for (int y = 0; y < Height(); ++y) {
        const int index = top_ + y;
        if (index >= HeightLimit()) break;
        const std::string& line = lines_[index];
        // The test also protects substr, which throws when its start lies past the end of the
        // line.
        if (static_cast<int>(line.size()) > left_)
            canvas.Text(0, y, std::string_view(line).substr(left_), attr, Width());
    }
}

bool TextView::HandleEvent(Event& event) {
    if (event.kind == Event::Kind::WheelUp || event.kind == Event::Kind::WheelDown) {
        ScrollTo(left_, top_ + (event.kind == Event::Kind::WheelUp ? -3 : 3));
        return true;
    }
    if (event.kind != Event::Kind::Key) return false;
    const os::PcKey& k = event.key;
    // Keys that carry a character are left to others; extended keys have 0 or 0xE0 here.
    if (k.code != 0 && k.code != 0xE0) return false;
    const int page = std::max(1, Height() - 1);
    switch (NormalizedScan(k)) {
        case kScanUp:
            ScrollTo(left_, top_ - 1);
            return true;
        case kScanDown:
            ScrollTo(left_, top_ + 1);
            return true;
        case kScanLeft:
            ScrollTo(left_ - 1, top_);
            return true;
        case kScanRight:
            ScrollTo(left_ + 1, top_);
            return true;
        case kScanPgUp:
            ScrollTo(left_, top_ - page);
            return true;
        case kScanPgDn:
            ScrollTo(left_, top_ + page);
            return true;
        case kScanHome:
            ScrollTo(0, top_);
            return true;
        case kScanEnd:
            ScrollTo(limitX_, top_);
            return true;
        case kScanCtrlHome:
        case kScanCtrlPgUp:
            ScrollTo(left_, 0);
            return true;
        case kScanCtrlEnd:
        case kScanCtrlPgDn:
            // One past the last possible top row; ScrollTo pulls it back so that the last line
            // stands at the bottom.
            ScrollTo(left_, HeightLimit());
            return true;
        case kScanCtrlLeft:
            ScrollTo(left_ - 8, top_);
            return true;
        case kScanCtrlRight:
            ScrollTo(left_ + 8, top_);
            return true;
        default:
            return false;
    }
}

TextViewerWindow::TextViewerWindow(Rect bounds, std::string caption, std::vector<std::string> lines)
    : Window(bounds, std::move(caption)) {
    const int w = Width(), h = Height();
    auto* v = insert(std::make_unique<ScrollBar>(Rect{w - 1, 1, w, h - 1}));
    // The bars are made first because the view takes pointers to them. The horizontal one starts
    // at column 18, or at a quarter of a narrow window: 10 when w is 40.
    auto* hb = insert(std::make_unique<ScrollBar>(Rect{std::min(18, w / 4), h - 1, w - 2, h}));
    view_ = insert(std::make_unique<TextView>(Rect{1, 1, w - 1, h - 1}, hb, v));
    view_->SetLines(std::move(lines));
}

}  // namespace zeb::tui
