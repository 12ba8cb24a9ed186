// screen_routines.cpp — cursor, key waits, status line, framed message windows.
#include "support/screen_routines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "os/keyboard.h"
#include "os/screen.h"

namespace zeb {
namespace {

// Draws framed windows and the status line, and handles key waits and the cursor. FrameLines
// splits a text, FramedWindowFor sizes the box from the lines, and DrawFramedWindow splits the
// text again in the same way to write it. Drawing ends with the whole screen as the window, so
// later coordinates are screen coordinates. MessageWindow waits for a key, whereas InfoWindow and
// ShowStatusLine present the screen and return.
constexpr uint16_t kCursorHidden = 0x2000;  // bit 5 of the start line (high byte)

// The smallest box, 61 columns by 5 rows; longer texts only enlarge it.
constexpr int kFrameLeft = 10, kFrameRight = 70, kFrameTop = 8, kFrameBottom = 12;
constexpr int kTextRow = 10;
constexpr int kWidestLine = os::kScreenColumns - 2;  // a frame column on either side

std::string FrameRow(char left, char right, int width) {
    std::string row(1, left);
    row.append(width - 2, '\xCD');  // the double line
    row += right;
    return row;
}

// The text in lines of at most kWidestLine characters, broken at blanks where it can be.
std::vector<std::string_view> FrameLines(std::string_view text) {
    // The lines are views into text and must not outlive it.
    std::vector<std::string_view> lines;
    while (text.size() > static_cast<size_t>(kWidestLine)) {
        // The search includes the character just behind a full line, so a word ending exactly at
        // the limit stays whole.
        size_t cut = text.rfind(' ', kWidestLine);
        // Without a usable blank the word is cut at the limit; a cut at 0 would add an empty line.
        if (cut == std::string_view::npos || cut == 0) cut = kWidestLine;
        lines.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    lines.push_back(text);
    return lines;
}

// Where a line starts: centred on column 40, at least one column in from the screen's edge.
int LineColumn(std::string_view line) {
    return std::max(2, 40 - static_cast<int>(line.size()) / 2);
}

}  // namespace

FramedWindowBounds FramedWindowFor(std::string_view text) {
    const std::vector<std::string_view> lines = FrameLines(text);
    const int count = static_cast<int>(lines.size());
    // One or two lines start at row 10, three or four at row 9.
    FramedWindowBounds b{kFrameLeft, kFrameTop, kFrameRight, kFrameBottom,
                         kTextRow - (count - 1) / 2};
    for (const std::string_view line : lines) {
        // A line of 70 characters starts in column 5, which puts the frame in columns 4 and 75.
        b.left = std::min(b.left, LineColumn(line) - 1);
        b.right = std::max(b.right, LineColumn(line) + static_cast<int>(line.size()));
    }
    b.top = std::min(b.top, b.firstRow - 1);
    b.bottom = std::max(b.bottom, b.firstRow + count);
    return b;
}

void DrawFramedWindow(int background, std::string_view text, int textColor) {
    const FramedWindowBounds b = FramedWindowFor(text);
    // The small window confines ClrScr to the box; the full one is restored before the frame is
    // placed by screen coordinates.
    os::Window(b.left, b.top, b.right, b.bottom);
    os::TextBackground(background);
    os::ClrScr();
    os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    os::TextColor(os::kWhite);
    os::GotoXY(b.left, b.top);
    os::Write(FrameRow('\xC9', '\xBB', b.right - b.left + 1));
    os::GotoXY(b.left, b.bottom);
    os::Write(FrameRow('\xC8', '\xBC', b.right - b.left + 1));
    for (int row = b.top + 1; row < b.bottom; ++row) {
        os::GotoXY(b.left, row);
        os::Write("\xBA");
        os::GotoXY(b.right, row);
        os::Write("\xBA");
    }
    os::TextColor(textColor);
    int row = b.firstRow;
    for (const std::string_view line : FrameLines(text)) {
        os::GotoXY(LineColumn(line), row++);
        os::Write(line);
    }
}

void HideCursor() { os::SetCursorShape(os::GetCursorShape() | kCursorHidden); }

void ShowCursor() {
    os::SetCursorShape(static_cast<uint16_t>(os::GetCursorShape() & ~kCursorHidden));
}

// Discards one key struck before the wait, then returns the next. An extended key returns 0, with
// its second code already taken.
char WaitKey() {
    if (os::KeyPressed()) {
        if (os::ReadKey() == 0) os::ReadKey();
    }
    const char code = os::ReadKey();
    if (code == 0) os::ReadKey();
    return code;
}

// Does not wait, but consumes the pending key even when it is not Esc. The second code of an
// extended key is dropped, so it cannot pass for Esc.
bool EscPressed() {
    if (!os::KeyPressed()) return false;
    const char code = os::ReadKey();
    if (code == 0) {
        os::ReadKey();
        return false;
    }
    return code == 27;
}

void ShowStatusLine(std::string_view text, int color) {
    os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    os::TextBackground(os::kBlack);
    os::TextColor(color);
    HideCursor();
    os::GotoXY(1, os::kScreenRows);
    os::Write(text);
    os::PresentScreen();  // callers go on working without reading keys
}

void MessageWindow(std::string_view text) {
    HideCursor();
    DrawFramedWindow(os::kLightGray, text, os::kRed);
    WaitKey();
}

void InfoWindow(std::string_view text) {
    DrawFramedWindow(os::kLightGray, text, os::kBlack);
    HideCursor();
    os::PresentScreen();  // shown before the work it announces
}

}  // namespace zeb
