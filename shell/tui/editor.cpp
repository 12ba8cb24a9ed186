// editor.cpp — the text editor and its window.
#include "shell/tui/editor.h"

#include <algorithm>
#include <array>
#include <span>

#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"
#include "shell/tui/application.h"
#include "shell/tui/format.h"
#include "shell/tui/message_box.h"

namespace zeb::tui {

namespace {

// Holds text as a vector of lines without their line ends, lets keys and mouse change it, and
// reads and writes it as a file through a window. A key goes from HandleEvent to one editing or
// moving step, after which the wanted column and the scroll position are brought up to date for
// the next drawing. Cursor positions are byte indexes into a line, while scrolling and drawing
// count screen columns, and VisualColumn and IndexAtColumn convert between the two. The vector
// keeps at least one line, so the cursor's line can be indexed without a test. The window loads
// the text in its constructor, and the modified flag set by edits decides whether closing asks
// first.
constexpr int kTabWidth = 8;
// The new text is written under this name beside the file, then renamed over it.
constexpr std::string_view kSaveName = "EDITZEB.&&&";

// Replaces the file by the bytes so that a full disk or a write error leaves the old file
// whole. A read-only file is refused as DOS refuses it; the other attributes stay. Returns a
// DOS error number.
int ReplaceFile(const std::string& path, std::string_view bytes) {
    uint8_t attributes = os::kAttrArchive;
    const bool existed = os::GetAttributes(path, attributes) == 0;
    if (existed && (attributes & (os::kAttrReadOnly | os::kAttrDirectory)) != 0)
        return os::kAccessDenied;
    // The new file goes in the same directory as the old one, so the final rename has no directory
    // or drive to cross.
    const std::string fresh = os::SplitPath(path).directory + std::string(kSaveName);
    os::File file;
    int error = os::Create(file, fresh);
    if (error != 0) return error;
    const os::IoResult r = os::Write(
        file,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // A write that reports no error but took fewer bytes than asked, as on a full disk, counts as
    // a failure too. Otherwise a cut-off file would replace the old one.
    error = r.error != 0 ? r.error : (r.count != bytes.size() ? os::kDiskWriteError : 0);
    if (error == 0) error = os::Flush(file);
    // The file is closed whether or not the write worked, and before the rename or erase below. An
    // earlier error wins over the one from closing, so the caller learns the first cause.
    const int closeError = os::Close(file);
    if (error == 0) error = closeError;
    if (error == 0) error = os::Rename(fresh, path);
    if (error != 0) {
        os::Erase(fresh);
        return error;
    }
    // The renamed file is a new one, so attributes of the old file that differ from plain archive
    // have to be put on it again.
    if (existed && attributes != os::kAttrArchive) os::SetAttributes(path, attributes);
    return 0;
}

// Everything above the space counts as part of a word except the listed punctuation. The cast
// matters where char is signed: bytes from 0x80 up, such as the umlauts of code page 437, would be
// negative there and would split words.
bool IsWordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u > ' ' && c != ',' && c != '.' && c != ';' && c != ':' && c != '(' && c != ')';
}

}  // namespace

// Either scroll bar may be null. The callbacks set only the scroll position, so dragging a bar
// leaves the cursor where it is, possibly outside the view.
Editor::Editor(Rect bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar)
    : View(bounds), hBar_(hScrollBar), vBar_(vScrollBar) {
    options = kOptionSelectable;
    if (hBar_ != nullptr) hBar_->onChange = [this](int v) { left_ = v; };
    if (vBar_ != nullptr) vBar_->onChange = [this](int v) { top_ = v; };
    UpdateScrollBars();
}

// Splits at each LF and drops one CR before it; a CR elsewhere stays in the line as a character.
// The first line end found sets the style for the whole text, so mixed files come out of Text()
// with one style. What follows the last LF becomes a line even when empty: "a\r\n" gives "a" and
// "", which Text() joins to "a\r\n" again, and empty input gives one empty line.
void Editor::SetText(std::string_view bytes) {
    lines_.clear();
    lineEnd_ = "\r\n";
    bool styleKnown = false;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n') continue;
        const bool crlf = i > start && bytes[i - 1] == '\r';
        if (!styleKnown) {
            lineEnd_ = crlf ? "\r\n" : "\n";
            styleKnown = true;
        }
        lines_.emplace_back(bytes.substr(start, i - start - (crlf ? 1 : 0)));
        start = i + 1;
    }
    lines_.emplace_back(bytes.substr(start));
    // The positions must go back to zero because the old ones may lie beyond the new text. Insert
    // or overwrite mode is kept.
    cursorX_ = cursorY_ = wantedColumn_ = top_ = left_ = 0;
    modified = false;
    UpdateScrollBars();
}

std::string Editor::Text() const {
    size_t total = 0;
    for (const std::string& l : lines_) total += l.size() + lineEnd_.size();
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < lines_.size(); ++i) {
        // The line end goes between lines, not after the last one, so no line end is added to a
        // text that had none.
        if (i > 0) out += lineEnd_;
        out += lines_[i];
    }
    return out;
}

// Counts from the start of the line because a tab's width depends on where it begins: at column 3
// it leads to 8, at column 8 to 16.
int Editor::VisualColumn(int line, int index) const {
    const std::string& l = lines_[line];
    int col = 0;
    for (int i = 0; i < index && i < static_cast<int>(l.size()); ++i)
        col = l[i] == '\t' ? (col / kTabWidth + 1) * kTabWidth : col + 1;
    return col;
}

// The reverse of VisualColumn. A column inside a tab gives the index of the tab itself: in "a\tb"
// column 5 gives 1, since the tab covers columns 1 to 7. A column past the end gives the line's
// length.
int Editor::IndexAtColumn(int line, int column) const {
    const std::string& l = lines_[line];
    int col = 0;
    for (int i = 0; i < static_cast<int>(l.size()); ++i) {
        const int next = l[i] == '\t' ? (col / kTabWidth + 1) * kTabWidth : col + 1;
        if (next > column) return i;
        col = next;
    }
    return static_cast<int>(l.size());
}

void Editor::SetCursor(int x, int y) {
    // The line is clamped first because the limit for x is the length of that line.
    cursorY_ = std::clamp(y, 0, static_cast<int>(lines_.size()) - 1);
    cursorX_ = std::clamp(x, 0, static_cast<int>(lines_[cursorY_].size()));
    wantedColumn_ = VisualColumn(cursorY_, cursorX_);
    KeepCursorVisible();
}

void Editor::KeepCursorVisible() {
    const int h = std::max(1, Height()), w = std::max(1, Width());
    if (cursorY_ < top_) top_ = cursorY_;
    if (cursorY_ >= top_ + h) top_ = cursorY_ - h + 1;
    const int col = VisualColumn(cursorY_, cursorX_);
    if (col < left_) left_ = col;
    if (col >= left_ + w) left_ = col - w + 1;
    UpdateScrollBars();
}

void Editor::UpdateScrollBars() {
    if (vBar_ != nullptr)
        vBar_->SetParams(top_, 0, std::max(0, static_cast<int>(lines_.size()) - 1),
                         std::max(1, Height() - 1), 1);
    if (hBar_ != nullptr) hBar_->SetParams(left_, 0, 255, std::max(1, Width() - 1), 1);
}

// Aims at wantedColumn_ and leaves it unchanged, so going from column 20 through a line of 5
// characters returns to column 20 on the next long line. The caller must set keepColumn, or
// HandleEvent would replace the wanted column with the shortened one.
void Editor::MoveVertical(int lines) {
    cursorY_ = std::clamp(cursorY_ + lines, 0, static_cast<int>(lines_.size()) - 1);
    cursorX_ = IndexAtColumn(cursorY_, wantedColumn_);
}

void Editor::InsertChar(uint8_t ch) {
    std::string& l = lines_[cursorY_];
    // Overwriting replaces a byte only inside the line; at its end the character is appended, so
    // overwrite mode never eats the line break.
    if (!insertMode_ && cursorX_ < static_cast<int>(l.size()))
        l[cursorX_] = static_cast<char>(ch);
    else
        l.insert(l.begin() + cursorX_, static_cast<char>(ch));
    ++cursorX_;
    modified = true;
}

void Editor::NewLine() {
    // The tail is copied out before the line is cut, and the cut comes before the insertion, which
    // may move the strings in the vector.
    std::string rest = lines_[cursorY_].substr(cursorX_);
    lines_[cursorY_].resize(cursorX_);
    lines_.insert(lines_.begin() + cursorY_ + 1, std::move(rest));
    ++cursorY_;
    cursorX_ = 0;
    modified = true;
}

void Editor::Backspace() {
    if (cursorX_ > 0) {
        lines_[cursorY_].erase(cursorX_ - 1, 1);
        --cursorX_;
        modified = true;
    } else if (cursorY_ > 0) {
        // The old length of the upper line is taken before the join because that is where the
        // cursor belongs: "ab" and "cd" become "abcd" with the cursor at 2.
        cursorX_ = static_cast<int>(lines_[cursorY_ - 1].size());
        lines_[cursorY_ - 1] += lines_[cursorY_];
        lines_.erase(lines_.begin() + cursorY_);
        --cursorY_;
        modified = true;
    }
}

void Editor::DeleteChar() {
    std::string& l = lines_[cursorY_];
    if (cursorX_ < static_cast<int>(l.size())) {
        l.erase(cursorX_, 1);
        modified = true;
    } else if (cursorY_ + 1 < static_cast<int>(lines_.size())) {
        l += lines_[cursorY_ + 1];
        lines_.erase(lines_.begin() + cursorY_ + 1);
        modified = true;
    }
}

void Editor::Draw(Canvas& canvas) {
    const uint8_t attr = Colour(Role::EditorText);
    canvas.fill(0, 0, Width(), Height(), ' ', attr);
    for (int y = 0; y < Height(); ++y) {
        const int index = top_ + y;
        if (index >= static_cast<int>(lines_.size())) break;
        const std::string& l = lines_[index];
        int col = 0;
        // Each line is walked from its first character even when scrolled right, since tabs to the
        // left of the view shift what follows. Tabs draw nothing and leave the blanks filled in
        // above.
        for (size_t i = 0; i < l.size() && col < left_ + Width(); ++i) {
            if (l[i] == '\t') {
                col = (col / kTabWidth + 1) * kTabWidth;
                continue;
            }
            if (col >= left_) canvas.put(col - left_, y, static_cast<uint8_t>(l[i]), attr);
            ++col;
        }
    }
}

// Gives no position when the wheel or a scroll bar has moved the cursor's place out of the view.
std::optional<Point> Editor::CursorPosition() const {
    const int x = VisualColumn(cursorY_, cursorX_) - left_, y = cursorY_ - top_;
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return std::nullopt;
    return Point{x, y};
}

bool Editor::HandleEvent(Event& event) {
    if (event.IsMouse()) return HandleMouse(event);
    if (event.kind != Event::Kind::Key) return false;
    const os::PcKey& k = event.key;
    bool keepColumn = false;
    // Typed characters are tested first, then keys known by their code. Codes 0 and 0xE0 are left
    // for HandleScanKey, which tells keys apart by scan code. An unused key returns false before
    // the cursor or scroll position is touched.
    if (const uint8_t c = TypedChar(k); c != 0) {
        InsertChar(c);
    } else if (k.code == '\t' && k.scan == kScanTab && (k.shift & 0x0F) == 0) {
        InsertChar('\t');
    } else if (event.IsKey(kKeyEnter) || (k.code == '\r' && (k.shift & os::kAlt) == 0)) {
        NewLine();
    } else if (k.code == 8 && (k.shift & os::kAlt) == 0) {
        Backspace();
    } else if (k.code == 25) {  // Ctrl+Y deletes the line
        DeleteLine();
    } else if (k.code == 0 || k.code == 0xE0) {
        if (!HandleScanKey(k, keepColumn)) return false;
    } else {
        return false;
    }
    if (!keepColumn) wantedColumn_ = VisualColumn(cursorY_, cursorX_);
    KeepCursorVisible();
    return true;
}

bool Editor::HandleMouse(const Event& event) {
    if (event.kind == Event::Kind::MouseDown) {
        const Point p = ToLocal(event.mouse.x, event.mouse.y);
        // The line is clamped before IndexAtColumn uses it as an index, so a click below the text
        // lands on the last line.
        const int y = std::clamp(top_ + p.y, 0, static_cast<int>(lines_.size()) - 1);
        SetCursor(IndexAtColumn(y, left_ + p.x), y);
        return true;
    }
    if (event.kind == Event::Kind::WheelUp || event.kind == Event::Kind::WheelDown) {
        // The wheel stops when the last line reaches the bottom row: 100 lines in 20 rows allow a
        // top line up to 80. The cursor stays put, and the next key the editor handles scrolls
        // back to it.
        const int maxTop = std::max(0, static_cast<int>(lines_.size()) - Height());
        top_ = std::clamp(top_ + (event.kind == Event::Kind::WheelUp ? -3 : 3), 0, maxTop);
        UpdateScrollBars();
        return true;
    }
    return false;
}

void Editor::DeleteLine() {
    const int lastLine = static_cast<int>(lines_.size()) - 1;
    if (lastLine > 0) {
        lines_.erase(lines_.begin() + cursorY_);
        // After the last line is erased the cursor must step up: with 5 lines and the cursor on 4,
        // the indexes left are 0 to 3 and the cursor goes to 3.
        cursorY_ = std::min(cursorY_, lastLine - 1);
    } else {
        lines_[0].clear();
    }
    cursorX_ = 0;
    modified = true;
}

bool Editor::HandleScanKey(const os::PcKey& k, bool& keepColumn) {
    const int lastLine = static_cast<int>(lines_.size()) - 1;
    const int lineLength = static_cast<int>(lines_[cursorY_].size());
    const bool shift = (k.shift & (os::kShiftLeft | os::kShiftRight)) != 0;
    switch (NormalizedScan(k)) {
        case kScanLeft:
            if (cursorX_ > 0) {
                --cursorX_;
            } else if (cursorY_ > 0) {
                --cursorY_;
                cursorX_ = static_cast<int>(lines_[cursorY_].size());
            }
            break;
        case kScanRight:
            if (cursorX_ < lineLength) {
                ++cursorX_;
            } else if (cursorY_ < lastLine) {
                ++cursorY_;
                cursorX_ = 0;
            }
            break;
        case kScanUp:
            MoveVertical(-1);
            keepColumn = true;
            break;
        case kScanDown:
            MoveVertical(1);
            keepColumn = true;
            break;
        case kScanPgUp: {
            const int page = std::max(1, Height() - 1);
            // View and cursor move by the same page, one row less than the height, so the cursor
            // tends to keep its screen row and one line of context remains. Near either end the
            // clamps shorten the moves.
            top_ = std::max(0, top_ - page);
            MoveVertical(-page);
            keepColumn = true;
            break;
        }
        case kScanPgDn: {
            const int page = std::max(1, Height() - 1);
            top_ = std::clamp(top_ + page, 0, std::max(0, lastLine + 1 - Height()));
            MoveVertical(page);
            keepColumn = true;
            break;
        }
        case kScanHome:
            cursorX_ = 0;
            break;
        case kScanEnd:
            cursorX_ = lineLength;
            break;
        case kScanCtrlHome:
        case kScanCtrlPgUp:
            cursorX_ = 0;
            cursorY_ = 0;
            break;
        case kScanCtrlEnd:
        case kScanCtrlPgDn:
            cursorY_ = lastLine;
            cursorX_ = static_cast<int>(lines_[cursorY_].size());
            break;
        case kScanCtrlLeft:
            cursorX_ = PreviousWordStart();
            break;
        case kScanCtrlRight:
            cursorX_ = NextWordStart();
            break;
        case kScanIns:
            // With Shift held, Ins and here also Del are reported as unused, so that the caller
            // can act on them.
            if (shift) return false;
            insertMode_ = !insertMode_;
            break;
        case kScanDel:
            if (shift) return false;
            DeleteChar();
            break;
        default:
            return false;
    }
    return true;
}

// Skips separators to the left, then the word before them: in "foo, bar" index 5 leads to 0. It
// stays within the line and returns 0 when there is no word to the left.
int Editor::PreviousWordStart() const {
    const std::string& l = lines_[cursorY_];
    int x = cursorX_;
    while (x > 0 && !IsWordChar(l[x - 1])) --x;
    while (x > 0 && IsWordChar(l[x - 1])) --x;
    return x;
}

// Skips the rest of the current word, then the separators: in "foo, bar" index 0 leads to 5. With
// no further word it returns the line's length.
int Editor::NextWordStart() const {
    const std::string& l = lines_[cursorY_];
    const int lineLength = static_cast<int>(l.size());
    int x = cursorX_;
    while (x < lineLength && IsWordChar(l[x])) ++x;
    while (x < lineLength && !IsWordChar(l[x])) ++x;
    return x;
}

// The base class is built before the members, so it reads path before path_ moves from it. The
// scroll bars come before the editor, which takes pointers to them, and load() comes last because
// it fills the editor. The views are handed over to insert, and editor_ is a plain pointer that
// owns nothing.
EditorWindow::EditorWindow(Rect bounds, std::string path, bool hostText)
    : Window(bounds, path), path_(std::move(path)), hostText_(hostText) {
    const int w = Width(), h = Height();
    auto* v = insert(std::make_unique<ScrollBar>(Rect{w - 1, 1, w, h - 1}));
    auto* hb = insert(std::make_unique<ScrollBar>(Rect{std::min(18, w / 4), h - 1, w - 2, h}));
    editor_ = insert(std::make_unique<Editor>(Rect{1, 1, w - 1, h - 1}, hb, v));
    loadError_ = load();
    valid_ = loadError_ == 0;
}

int EditorWindow::load() {
    os::File file;
    int error = os::Open(file, path_, os::Access::Read);
    if (error == os::kFileNotFound) {
        editor_->SetText({});
        return 0;
    }
    if (error != 0) return error;
    uint32_t size = 0;
    error = os::Size(file, size);
    // The size is checked before any memory is reserved or data read.
    if (error == 0 && size > kMaxEditorFile) error = kEditorFileTooLarge;
    if (error != 0) {
        os::Close(file);
        return error;
    }
    std::string bytes;
    bytes.reserve(size);
    std::array<uint8_t, 32768> buffer;
    for (;;) {
        const os::IoResult r = os::Read(file, buffer);
        if (r.error != 0) {
            os::Close(file);
            return r.error;
        }
        bytes.append(reinterpret_cast<const char*>(buffer.data()), r.count);
        // A short read marks the end. A file of 70000 bytes takes reads of 32768, 32768 and 4464;
        // one of exactly 65536 bytes needs a third read that returns 0.
        if (r.count < buffer.size()) break;
    }
    error = os::Close(file);
    if (!hostText_) {
        editor_->SetText(bytes);
        return error;
    }
    os::DecodedText text = os::DecodeText(bytes);
    // Text that does not fit the code page is turned away before it reaches the editor, since
    // saving it would write back the lossy form. The encoding found otherwise is kept for Save().
    if (text.encoding == os::TextEncoding::Utf8Lossy) return kEditorViewOnly;
    encoding_ = text.encoding;
    editor_->SetText(text.cp437);
    return error;
}

int EditorWindow::Save() {
    const int error = ReplaceFile(path_, os::EncodeText(editor_->Text(), encoding_));
    if (error != 0) {
        MessageBox(FormatText(kCannotWriteText, {path_}), MessageKind::Error);
        return error;
    }
    // The flag is cleared only after a successful write, so after a failure MayClose() still asks.
    editor_->modified = false;
    return 0;
}

bool EditorWindow::MayClose() {
    if (!editor_->modified) return true;
    switch (MessageBox(kSaveChangesText, MessageKind::Question)) {
        case cmYes:
            return Save() == 0;
        case cmNo:
            return true;
        default:
            return false;
    }
}

void EditorWindow::Idle() {
    if (IsFocused()) EnableCommand(cmSave);
}

bool EditorWindow::HandleEvent(Event& event) {
    if ((event.kind == Event::Kind::CommandEvent && event.command == cmSave) ||
        (event.kind == Event::Kind::Key && event.key.code == 0 && event.key.scan == kScanF2 &&
         (event.key.shift & 0x0F) == 0)) {
        Save();
        return true;
    }
    return Window::HandleEvent(event);
}

void EditorWindow::DrawBackground(Canvas& canvas) {
    Window::DrawBackground(canvas);
    // Drawn after the base class so that it lands on top of the bottom row. The cursor counts from
    // 0 and the display from 1. The column is the character index, so a tab counts as one: behind
    // "\tx" on the first line it shows 1:3.
    const Point c = editor_->Cursor();
    const std::string indicator = FormatText(" %d:%d ", {c.y + 1, c.x + 1});
    const uint8_t attr = Colour(IsFocused() ? Role::FrameActive : Role::FramePassive);
    if (editor_->modified) canvas.put(1, Height() - 1, '*', attr);
    canvas.Text(2, Height() - 1, indicator, attr);
}

}  // namespace zeb::tui
