// screen_test.cpp — the screen model: output window, colours, wrapping, scrolling, cursor.
#include "os/screen.h"

#include <gtest/gtest.h>

#include "os/testing/testing.h"

namespace zeb::os {
namespace {

using testing::HeadlessScreen;

// The window is 5 columns by 2 rows, so ten characters fill it exactly and the wrap after "j" has
// to scroll.
TEST(ScreenModel, WriteWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
    HeadlessScreen screen;
    PutText(1, 1, "outside", 0x07);
    Window(10, 2, 14, 3);
    TextColor(kYellow);
    TextBackground(kBlue);
    ClrScr();
    Write("abcdefghij");  // two full rows: the second wrap scrolls the window
    // "abcde" has been pushed out at the top. The cursor waits at the start of the blanked bottom
    // row, hence position 1,2 below.
    EXPECT_EQ(screen.Text(2, 10, 14), "fghij");
    EXPECT_EQ(screen.Text(3, 10, 14), "     ");
    EXPECT_EQ(screen.Text(2, 9, 9), " ");
    EXPECT_EQ(screen.Text(1, 1, 7), "outside");
    // Row 3 was blanked by the scroll, so its colours show that new rows take the current text
    // attribute.
    EXPECT_EQ(screen.Foreground(3, 12), kYellow);
    EXPECT_EQ(screen.Background(3, 12), kBlue);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 2);
    Write("x\r\ny");
    EXPECT_EQ(screen.Text(3, 10, 14), "y    ");
    EXPECT_EQ(screen.Text(2, 10, 14), "x    ");  // scrolled up again by the line feed
}

TEST(ScreenModel, ControlCharactersMoveTheCursor) {
    HeadlessScreen screen;
    GotoXY(5, 5);
    // "b" lands in column 6, the backspace returns there and "c" replaces it. CR puts "d" in
    // column 1, and LF keeps column 2, where "e" goes one row lower.
    Write("ab\bc\rd\ne");
    EXPECT_EQ(screen.Text(5, 1, 8), "d   ac  ");
    EXPECT_EQ(screen.Text(6, 1, 3), " e ");
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 6);
    Write("\a");  // the bell prints nothing
    EXPECT_EQ(WhereX(), 3);
}

TEST(ScreenModel, ColoursAbove15BlinkAndBackgroundsStayBelow8) {
    HeadlessScreen screen;
    TextColor(kWhite + 16);
    TextBackground(kBlack);
    // 15 + 16 = 31 gives foreground 0x0F plus blink 0x80, and black adds nothing.
    EXPECT_EQ(TextAttr(), 0x8F);
    TextColor(kRed + kBlink);
    TextBackground(12);
    // Blinking red is 0x84, and background 12 & 7 = 4 adds 0x40.
    EXPECT_EQ(TextAttr(), 0xC4);
    TextColor(kCyan);
    // The plain colour drops the blink bit but keeps background 4.
    EXPECT_EQ(TextAttr(), 0x43);
    GotoXY(1, 1);
    TextColor(kLightRed + kBlink);
    Write("!");
    EXPECT_EQ(screen.Foreground(1, 1), kLightRed);
    EXPECT_TRUE(screen.Blinking(1, 1));
    EXPECT_FALSE(screen.Blinking(1, 2));
}

TEST(ScreenModel, ClrEolAndGotoXYStayInsideTheWindow) {
    HeadlessScreen screen;
    PutText(1, 10, std::string(80, '#'), 0x07);
    Window(11, 10, 20, 12);
    GotoXY(4, 1);
    ClrEol();
    // Window column 4 is screen column 14, so columns 14 to 20 are blanked: 13 marks remain before
    // the gap and, past the window's edge, 5 of those shown after it.
    EXPECT_EQ(screen.Text(10, 1, 25), "#############       #####");
    GotoXY(11, 1);  // outside the window: ignored
    EXPECT_EQ(WhereX(), 4);
    GotoXY(10, 3);
    EXPECT_EQ(WhereX(), 10);
    EXPECT_EQ(WhereY(), 3);
    Window(30, 1, 20, 5);  // invalid: ignored
    EXPECT_EQ(WhereX(), 10);
}

TEST(ScreenModel, PutTextIsClippedAtTheRightEdge) {
    HeadlessScreen screen;
    PutText(78, 25, "abcdef", 0x1E);
    EXPECT_EQ(screen.Text(25, 77, 80), " abc");
    EXPECT_EQ(GetCell(80, 25), (Cell{'c', 0x1E}));
    // Reading off the screen yields a default cell, not the dropped "d".
    EXPECT_EQ(GetCell(81, 25), Cell{});
}

TEST(ScreenModel, StartLineBit5HidesTheCursor) {
    HeadlessScreen screen;
    EXPECT_TRUE(CursorVisible());
    const uint16_t shape = GetCursorShape();
    SetCursorShape(shape | 0x2000);
    EXPECT_FALSE(CursorVisible());
    SetCursorShape(shape);
    EXPECT_TRUE(CursorVisible());
}

TEST(ScreenModel, RowTextShowsCodePage437AsUtf8) {
    HeadlessScreen screen;
    // The explicit length is needed because the text holds a zero byte, where a plain literal
    // would end.
    PutText(1, 3, std::string_view("\xC9\xCD\xBB\x84\x94\x81\xE1\x00\xFF|", 10), 0x07);
    EXPECT_EQ(screen.Text(3, 1, 10), "╔═╗äöüß  |");
    // Three box characters of 3 bytes and one umlaut of 2 make 11 bytes.
    EXPECT_EQ(ScreenRowText(3).substr(0, 11), "╔═╗ä");  // bytes, not columns
}

}  // namespace
}  // namespace zeb::os
