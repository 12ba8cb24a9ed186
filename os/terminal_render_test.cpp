// terminal_render_test.cpp — terminal output of the screen model: changed cells, colours, cursor.
#include "os/terminal_render.h"

#include <gtest/gtest.h>

namespace zeb::os {
namespace {

// Stands in for the model's cell array, so the renderer is tested without the global screen state.
// At takes 1-based coordinates, unchecked, and returns a reference for changing a cell in place.
struct Screen {
    Cell cells[kScreenRows][kScreenColumns];
    Cell& At(int column, int row) { return cells[row - 1][column - 1]; }
};

TEST(TerminalRenderer, FirstRenderClearsAndDrawsEveryCell) {
    Screen screen;
    TerminalRenderer renderer;
    const std::string out = renderer.Render(screen.cells, 1, 1, false);
    std::string expected = "\x1b[0m\x1b[2J";
    for (int row = 1; row <= kScreenRows; ++row) {
        // Each row needs its own move, because the renderer treats the position after the last
        // column as unknown.
        expected += "\x1b[" + std::to_string(row) + ";1H";
        // All cells share attribute 0x07, so the colours are sent once, after the first move, and
        // hold for the remaining rows.
        if (row == 1) expected += "\x1b[0;37;40m";
        expected.append(kScreenColumns, ' ');
    }
    // The full redraw sends the hide sequence even though the renderer starts out with the cursor
    // marked as hidden.
    expected += "\x1b[?25l";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(renderer.Render(screen.cells, 1, 1, false), "");  // nothing changed
}

TEST(TerminalRenderer, OnlyChangedCellsWithOneSgrPerRun) {
    Screen screen;
    TerminalRenderer renderer;
    renderer.Render(screen.cells, 1, 1, false);
    screen.At(5, 3) = Cell{'A', 0x1E};  // yellow on blue
    screen.At(6, 3) = Cell{'B', 0x1E};
    screen.At(7, 3) = Cell{0xC9, 0xCF};  // white on red, blinking: box corner
    screen.At(80, 25) = Cell{0x84, 0x02};
    // Cells 5 to 7 of row 3 touch, so one move serves all three, and colours are sent only where
    // the attribute changes. The last cell is far away and needs its own move. Its reset also ends
    // the blinking.
    EXPECT_EQ(renderer.Render(screen.cells, 1, 1, false),
              "\x1b[3;5H\x1b[0;93;44mAB\x1b[0;97;41;5m╔"
              "\x1b[25;80H\x1b[0;32;40mä");
}

TEST(TerminalRenderer, ColourOrderOfDosMapsToAnsi) {
    Screen screen;
    TerminalRenderer renderer;
    renderer.Render(screen.cells, 1, 1, false);
    const char* expected[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                "90", "94", "92", "96", "91", "95", "93", "97"};
    const char* background[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
    for (int color = 0; color < 16; ++color) {
        SCOPED_TRACE(color);
        // The low three bits serve as background too, so both tables are covered in one loop: 9
        // gives 0x19, sent as 94;44. Bit 7 stays clear, so no blink code appears.
        const uint8_t attr = static_cast<uint8_t>(color | ((color & 7) << 4));
        screen.At(1, 1) = Cell{'x', attr};
        // Every round has a new attribute, starting with 0x00 after the 0x07 of the first render,
        // so a colour sequence is always due.
        EXPECT_EQ(
            renderer.Render(screen.cells, 1, 1, false),
            std::string("\x1b[1;1H\x1b[0;") + expected[color] + ";" + background[color & 7] + "mx");
    }
}

TEST(TerminalRenderer, CursorIsPlacedAndShownOnlyWhenVisible) {
    Screen screen;
    TerminalRenderer renderer;
    renderer.Render(screen.cells, 1, 1, false);
    EXPECT_EQ(renderer.Render(screen.cells, 10, 5, true), "\x1b[5;10H\x1b[?25h");
    EXPECT_EQ(renderer.Render(screen.cells, 10, 5, true), "");
    // The cursor is already shown, so only its new position is sent.
    EXPECT_EQ(renderer.Render(screen.cells, 11, 5, true), "\x1b[5;11H");
    screen.At(1, 1).ch = 'z';  // drawing moves the terminal's cursor: it is placed again
    EXPECT_EQ(renderer.Render(screen.cells, 11, 5, true), "\x1b[1;1Hz\x1b[5;11H");
    EXPECT_EQ(renderer.Render(screen.cells, 11, 5, false), "\x1b[?25l");
    EXPECT_EQ(renderer.Render(screen.cells, 12, 6, false), "");
}

TEST(TerminalRenderer, ControlGlyphsAreNeverSentRaw) {
    Screen screen;
    TerminalRenderer renderer;
    renderer.Render(screen.cells, 1, 1, false);
    // Sent raw, several of these would act on the terminal: 0x0A moves the cursor and 0x1B starts
    // an escape sequence.
    const uint8_t glyphs[] = {0x00, 0x01, 0x07, 0x0A, 0x0D, 0x1B, 0x7F, 0xFF};
    for (int i = 0; i < 8; ++i) screen.At(i + 1, 2) = Cell{glyphs[i], 0x07};
    // 0x00 and 0xFF look like the blanks already there, but cells are compared by code, so they
    // are drawn again. The attribute is unchanged and no colours are sent.
    EXPECT_EQ(renderer.Render(screen.cells, 1, 1, false), "\x1b[2;1H ☺•◙♪←⌂ ");
}

TEST(TerminalRenderer, InvalidateRedrawsEverything) {
    Screen screen;
    TerminalRenderer renderer;
    renderer.Render(screen.cells, 1, 1, true);
    renderer.Invalidate();
    const std::string out = renderer.Render(screen.cells, 1, 1, true);
    // Eight bytes: the attribute reset and the clear, four each.
    EXPECT_EQ(out.substr(0, 8), "\x1b[0m\x1b[2J");
    // Twelve bytes: a six-byte move and the six-byte show sequence, which a full redraw repeats
    // although the cursor was already visible.
    EXPECT_EQ(out.substr(out.size() - 12), "\x1b[1;1H\x1b[?25h");
}

TEST(TerminalRenderer, AnOriginMovesEveryCellAndTheCursor) {
    Screen screen;
    TerminalRenderer renderer;
    renderer.Render(screen.cells, 1, 1, false);
    renderer.SetOrigin({20, 7});  // 120x40, centred
    const std::string full = renderer.Render(screen.cells, 3, 2, true);
    EXPECT_EQ(full.substr(0, 8), "\x1b[0m\x1b[2J");  // the terminal is cleared once, in full
    // Screen rows 1 and 25 start at terminal rows 8 and 32, in column 21.
    EXPECT_NE(full.find("\x1b[8;21H"), std::string::npos);
    EXPECT_NE(full.find("\x1b[32;21H"), std::string::npos);
    EXPECT_EQ(full.find("\x1b[1;1H"), std::string::npos);
    // Cursor 3,2 plus the origin is column 23, row 9.
    EXPECT_EQ(full.substr(full.size() - 13), "\x1b[9;23H\x1b[?25h");
    screen.At(80, 25) = Cell{'z', 0x07};
    // The far corner 80,25 lands at column 100, row 32, and the cursor is then put back.
    EXPECT_EQ(renderer.Render(screen.cells, 3, 2, true), "\x1b[32;100Hz\x1b[9;23H");
    renderer.SetOrigin({20, 7});
    EXPECT_EQ(renderer.Render(screen.cells, 3, 2, true), "");  // the same origin: nothing to do
}

TEST(ScreenOrigin, CentredOnALargerTerminalOrInTheCorner) {
    EXPECT_EQ(OriginFor(80, 25, true), (ScreenOrigin{0, 0}));
    // (120 - 80) / 2 = 20 and (40 - 25) / 2 = 7, with the odd row left at the bottom.
    EXPECT_EQ(OriginFor(120, 40, true), (ScreenOrigin{20, 7}));
    EXPECT_EQ(OriginFor(81, 26, true), (ScreenOrigin{0, 0}));
    EXPECT_EQ(OriginFor(120, 40, false), (ScreenOrigin{0, 0}));
}

TEST(ScreenOrigin, MouseReportsBecomeScreenCells) {
    using Kind = MouseEvent::Kind;
    // Positions are terminal cells, turned into screen cells with origin {20, 7}. The two presses
    // kept are the screen's opposite corners. The third is one column too far left, and the wheel
    // event one row too low. The release and the move are outside as well, but get clamped: 119,1
    // would be 99,-6 and becomes 80,1.
    const struct {
        Kind kind;
        int column, row;
        bool kept;
        int screenColumn, screenRow;
    } cases[] = {
        {Kind::Down, 21, 8, true, 1, 1},  {Kind::Down, 100, 32, true, 80, 25},
        {Kind::Down, 20, 8, false, 0, 0}, {Kind::WheelUp, 60, 33, false, 0, 0},
        {Kind::Up, 5, 39, true, 1, 25},   {Kind::Move, 119, 1, true, 80, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        MouseEvent mouse;
        mouse.kind = c.kind;
        mouse.column = c.column;
        mouse.row = c.row;
        EXPECT_EQ(MouseToScreen(mouse, {20, 7}), c.kept);
        // Dropped events have no screen position, so the zeros in their rows are never compared.
        if (c.kept) {
            EXPECT_EQ(mouse.column, c.screenColumn);
            EXPECT_EQ(mouse.row, c.screenRow);
        }
    }
}

}  // namespace
}  // namespace zeb::os
