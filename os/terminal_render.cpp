// terminal_render.cpp — changed cells of the screen model as terminal output.
#include "os/terminal_render.h"

#include <algorithm>

#include "os/screen_model.h"

namespace zeb::os {
namespace {

// SGR colour numbers in the DOS colour order (1 blue, 2 green, 4 red).
constexpr int kForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
// Eight entries suffice, because attribute bit 7 means blink and not a bright background.
constexpr int kBackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// The leading 0 clears the previous attributes, without which blink would carry over into the next
// run. Attribute 0x1E becomes 0;93;44 and 0xCF becomes 0;97;41;5.
void AppendSgr(std::string& out, uint8_t attr) {
    out += "\x1b[0;";
    out += std::to_string(kForegroundSgr[attr & 0x0F]);
    out += ';';
    out += std::to_string(kBackgroundSgr[(attr >> 4) & 0x07]);
    if (attr & 0x80) out += ";5";
    out += 'm';
}

// Takes 1-based screen coordinates and sends the row first, as the escape sequence wants. With
// origin {20, 7}, column 1 and row 1 become "8;21".
void AppendMove(std::string& out, int column, int row, ScreenOrigin origin) {
    out += "\x1b[";
    out += std::to_string(row + origin.row);
    out += ';';
    out += std::to_string(column + origin.column);
    out += 'H';
}

}  // namespace

ScreenOrigin OriginFor(int terminalColumns, int terminalRows, bool centred) {
    if (!centred) return {};
    // Halving rounds down, so 81 columns give 0 and 120 give 20. The lower bound of 0 covers a
    // terminal smaller than the screen, where the difference is negative.
    return {std::max(0, (terminalColumns - kScreenColumns) / 2),
            std::max(0, (terminalRows - kScreenRows) / 2)};
}

bool MouseToScreen(MouseEvent& mouse, ScreenOrigin origin) {
    const int column = mouse.column - origin.column, row = mouse.row - origin.row;
    const bool inside = column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
    // Releases and moves are kept even outside, so a drag begun on the screen still gets its end.
    // On false the event is left unchanged.
    if (!inside && mouse.kind != MouseEvent::Kind::Up && mouse.kind != MouseEvent::Kind::Move)
        return false;
    // With origin {20, 7}, a release at 5,39 is -15,32 on the screen and becomes 1,25.
    mouse.column = std::clamp(column, 1, kScreenColumns);
    mouse.row = std::clamp(row, 1, kScreenRows);
    return true;
}

void TerminalRenderer::SetOrigin(ScreenOrigin origin) {
    // An unchanged origin must not reset known_, or each repeated call would cost a full redraw.
    if (origin == origin_) return;
    origin_ = origin;
    known_ = false;
}

std::string TerminalRenderer::Render(const Cell (&cells)[kScreenRows][kScreenColumns],
                                     int cursorColumn, int cursorRow, bool cursorVisible) {
    std::string out;
    const bool full = !known_;
    if (full) {
        out += "\x1b[0m\x1b[2J";
        // No cell attribute equals -1, so the first cell drawn is sure to send its colours.
        attr_ = -1;
    }
    int atColumn = -1, atRow = -1;  // where the terminal's cursor is, -1 unknown
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const Cell& cell = cells[row][column];
            if (!full && cell == shown_[row][column]) continue;
            // Neighbouring changed cells need no move, since writing one already advances the
            // terminal's cursor to the next.
            if (atRow != row || atColumn != column) AppendMove(out, column + 1, row + 1, origin_);
            if (cell.attr != attr_) {
                AppendSgr(out, cell.attr);
                attr_ = cell.attr;
            }
            AppendCellUtf8(out, cell.ch);
            shown_[row][column] = cell;
            atRow = row;
            // With autowrap off the cursor stays on the last column after writing there.
            atColumn = column + 1 < kScreenColumns ? column + 1 : -1;
        }
    }
    known_ = true;
    if (cursorVisible) {
        if (cursorColumn != cursorColumn_ || cursorRow != cursorRow_ || !out.empty())
            AppendMove(out, cursorColumn, cursorRow, origin_);
        if (!cursorVisible_ || full) out += "\x1b[?25h";
    } else if (cursorVisible_ || full) {
        out += "\x1b[?25l";
    }
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    cursorVisible_ = cursorVisible;
    return out;
}

}  // namespace zeb::os
