// screen.cpp — the 80x25 screen model: cells, output window, text attribute, cursor.
#include "os/screen.h"

#include <chrono>

#include "os/codepage.h"
#include "os/screen_backend.h"
#include "os/screen_model.h"

namespace zeb::os {
namespace {

// The model lives for the whole process and is never destroyed, so exit actions and signal
// handlers may still present it.
struct ScreenState {
    // Rows come first and both indices are 0-based, while the coordinates kept below are 1-based,
    // so each access subtracts one from row and column.
    Cell cells[kScreenRows][kScreenColumns];
    int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;  // output window
    uint8_t attr = 0x07;
    int cursorColumn = 1, cursorRow = 1;  // absolute, the hardware cursor
    uint16_t cursorShape = kDefaultCursorShape;
    std::chrono::steady_clock::time_point lastPresent{};
};

ScreenState& State() {
    static ScreenState* state = new ScreenState;
    return *state;
}

// Scrolls the output window up by one row and blanks its bottom row in the text attribute.
void ScrollWindowUp(ScreenState& s) {
    // Seen as a 0-based index, row already names the line below. With window rows 2 to 3, row = 2
    // copies cells[2] (screen row 3) to cells[1] (screen row 2). Going downwards matters, because
    // each line must be read before it is overwritten. A one-row window skips this loop and is
    // only blanked.
    for (int row = s.top; row < s.bottom; ++row)
        for (int column = s.left; column <= s.right; ++column)
            s.cells[row - 1][column - 1] = s.cells[row][column - 1];
    for (int column = s.left; column <= s.right; ++column)
        s.cells[s.bottom - 1][column - 1] = Cell{' ', s.attr};
}

// Changes the row only. The column stays, which is why WriteLn sends CR before LF.
void LineFeed(ScreenState& s) {
    if (s.cursorRow < s.bottom)
        ++s.cursorRow;
    else
        ScrollWindowUp(s);
}

// Keeps the cursor inside the window before text output (SetCursorPosition may have moved it
// anywhere on the screen).
void ClampCursorToWindow(ScreenState& s) {
    // An outside column goes to the left edge, not to the nearest one, and the row is judged
    // separately. In a window of columns 10 to 14, a cursor at column 40 moves to 10 and keeps a
    // valid row.
    if (s.cursorColumn < s.left || s.cursorColumn > s.right) s.cursorColumn = s.left;
    if (s.cursorRow < s.top || s.cursorRow > s.bottom) s.cursorRow = s.top;
}

}  // namespace

void Window(int x1, int y1, int x2, int y2) {
    // The scrolling, clearing and writing loops index cells with these bounds unchecked, so a bad
    // rectangle is refused as a whole and the old window and cursor stay.
    if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
    ScreenState& s = State();
    s.left = x1;
    s.top = y1;
    s.right = x2;
    s.bottom = y2;
    s.cursorColumn = x1;
    s.cursorRow = y1;
}

void TextColor(int color) {
    ScreenState& s = State();
    // Either form asks for blinking: 31 (15 + 16) and 143 (15 + 128) both give blinking white.
    const bool blink = (color & 0x80) != 0 || (color & 0x7F) > 15;
    // Only background bits 4-6 survive. Blink is set anew on each call, so a plain colour ends
    // earlier blinking.
    s.attr = static_cast<uint8_t>((s.attr & 0x70) | (color & 0x0F) | (blink ? 0x80 : 0));
}

void TextBackground(int color) {
    ScreenState& s = State();
    // The mask 0x8F keeps foreground and blink. Background 12 is cut to 4, so it cannot spill into
    // the blink bit.
    s.attr = static_cast<uint8_t>((s.attr & 0x8F) | ((color & 0x07) << 4));
}

uint8_t TextAttr() { return State().attr; }
void SetTextAttr(uint8_t attr) { State().attr = attr; }

void GotoXY(int x, int y) {
    ScreenState& s = State();
    const int column = s.left + x - 1, row = s.top + y - 1;
    if (x < 1 || y < 1 || column > s.right || row > s.bottom) return;
    s.cursorColumn = column;
    s.cursorRow = row;
}

// After SetCursorPosition the cursor may be outside the window, and the result then leaves
// 1..width: with left = 11 and the cursor at column 5 it is -5.
int WhereX() { return State().cursorColumn - State().left + 1; }
int WhereY() { return State().cursorRow - State().top + 1; }

void ClrScr() {
    ScreenState& s = State();
    for (int row = s.top; row <= s.bottom; ++row)
        for (int column = s.left; column <= s.right; ++column)
            s.cells[row - 1][column - 1] = Cell{' ', s.attr};
    s.cursorColumn = s.left;
    s.cursorRow = s.top;
}

void ClrEol() {
    ScreenState& s = State();
    // Without this, a cursor left of or above the window would make the loop blank cells outside
    // it.
    ClampCursorToWindow(s);
    for (int column = s.cursorColumn; column <= s.right; ++column)
        s.cells[s.cursorRow - 1][column - 1] = Cell{' ', s.attr};
}

void Write(std::string_view text) {
    ScreenState& s = State();
    // Once is enough, since each branch below leaves the cursor inside the window again. That
    // keeps the unchecked cell index in range.
    ClampCursorToWindow(s);
    for (const char c : text) {
        const auto ch = static_cast<uint8_t>(c);
        switch (ch) {
            case 7:
                CurrentScreenBackend().Bell();
                break;
            case 8:
                // Backspace moves without erasing, and at the left edge it stays put instead of
                // going back a row.
                if (s.cursorColumn > s.left) --s.cursorColumn;
                break;
            case 10:
                LineFeed(s);
                break;
            case 13:
                s.cursorColumn = s.left;
                break;
            default:
                // Codes without a case above are stored as glyphs, so a tab (9) or escape (27)
                // fills one cell.
                s.cells[s.cursorRow - 1][s.cursorColumn - 1] = Cell{ch, s.attr};
                if (++s.cursorColumn > s.right) {  // wrap at once, scrolling at the bottom
                    s.cursorColumn = s.left;
                    LineFeed(s);
                }
        }
    }
}

void WriteLn(std::string_view text) {
    Write(text);
    // Text that exactly fills the row has already wrapped, so this moves down once more and leaves
    // an empty row.
    Write("\r\n");
}

void PutCell(int column, int row, Cell cell) {
    if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
    State().cells[row - 1][column - 1] = cell;
}

Cell GetCell(int column, int row) {
    if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return Cell{};
    return State().cells[row - 1][column - 1];
}

void PutText(int column, int row, std::string_view text, uint8_t attr) {
    // PutCell drops each cell that is off the screen, so text neither wraps nor moves the cursor,
    // and control codes are stored as glyphs.
    for (const char c : text) PutCell(column++, row, Cell{static_cast<uint8_t>(c), attr});
}

uint16_t GetCursorShape() { return State().cursorShape; }
void SetCursorShape(uint16_t shape) { State().cursorShape = shape; }

void SetCursorPosition(int column, int row) {
    if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
    State().cursorColumn = column;
    State().cursorRow = row;
}

bool CursorVisible() { return (State().cursorShape & kCursorHiddenBit) == 0; }

void PresentScreen() {
    ScreenState& s = State();
    // Explicit presents set the time too, so they also hold back the next poll redraw.
    s.lastPresent = std::chrono::steady_clock::now();
    CurrentScreenBackend().Present(s.cells, s.cursorColumn, s.cursorRow, CursorVisible());
}

void PresentScreenForPoll() {
    // A loop that polls the keyboard per block must not be slowed by redraws.
    constexpr auto kPollRedrawInterval = std::chrono::milliseconds(40);
    // Skipping loses nothing: the model keeps the changes for the next present.
    if (std::chrono::steady_clock::now() - State().lastPresent < kPollRedrawInterval) return;
    PresentScreen();
}

std::string ScreenRowText(int row) {
    std::string text;
    if (row < 1 || row > kScreenRows) return text;
    for (const Cell& cell : State().cells[row - 1]) AppendCellUtf8(text, cell.ch);
    return text;
}

void AppendCellUtf8(std::string& out, uint8_t ch) {
    if (ch == 0x00 || ch == 0xFF) {  // blanks on the PC screen
        out += ' ';
        return;
    }
    // Printable ASCII maps to itself. Codes below 0x20, 0x7F and the upper half go through the
    // table, so control codes come out as their glyphs.
    const char32_t u = ch >= 0x20 && ch < 0x7F ? ch : Cp437ToUnicode(ch);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        // Two bytes, for example ä: U+00E4 gives C3 A4.
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        // Three bytes, for example ╔: U+2554 gives E2 95 94.
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

void ResetScreenModel() {
    ScreenState& s = State();
    for (auto& row : s.cells)
        for (Cell& cell : row) cell = Cell{};
    s.left = s.top = 1;
    s.right = kScreenColumns;
    s.bottom = kScreenRows;
    s.attr = 0x07;
    s.cursorColumn = s.cursorRow = 1;
    s.cursorShape = kDefaultCursorShape;
    s.lastPresent = {};
}

// A reference to the live array, not a snapshot: later writes show through it.
const Cell (&ScreenCells())[kScreenRows][kScreenColumns] { return State().cells; }

}  // namespace zeb::os
