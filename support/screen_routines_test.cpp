// screen_routines_test.cpp — framed windows, status line, cursor and key waits on the headless
// screen.
#include "support/screen_routines.h"

#include <gtest/gtest.h>

#include "os/keyboard.h"
#include "os/screen.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using os::testing::HeadlessScreen;

// Runs the window, status line and key routines on a headless screen and reads back cells,
// colours, cursor shape and leftover keys. The window tests first paint the screen blue, so a cell
// drawn outside the frame or left uncleared inside it shows up by its background. Keys are queued
// before the call under test, and KeyPressed afterwards tells how many were taken. The helper here
// expects the unwidened frame, columns 10 to 70 of rows 8 to 12, so it suits texts of up to 59
// characters.
void ExpectFrame(const HeadlessScreen& screen, int background) {
    const std::string line = [] {
        std::string s;
        // 59 bars fill columns 11 to 69 between the corners. The bar takes several bytes in UTF-8,
        // so it is appended as a string and not repeated as a char.
        for (int i = 0; i < 59; ++i) s += "═";
        return s;
    }();
    EXPECT_EQ(screen.Text(8, 10, 70), "╔" + line + "╗") << screen.Dump();
    EXPECT_EQ(screen.Text(12, 10, 70), "╚" + line + "╝");
    for (int row = 9; row <= 11; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(screen.Text(row, 10, 10), "║");
        EXPECT_EQ(screen.Text(row, 70, 70), "║");
        EXPECT_EQ(screen.Foreground(row, 70), os::kWhite);
        EXPECT_EQ(screen.Background(row, 40), background);
        EXPECT_EQ(screen.Text(row, 9, 9), " ");
        EXPECT_EQ(screen.Background(row, 9), os::kBlue);  // outside stays as it was
        EXPECT_EQ(screen.Background(row, 71), os::kBlue);
    }
    EXPECT_EQ(screen.Foreground(8, 10), os::kWhite);
    EXPECT_EQ(screen.Background(8, 10), background);
    EXPECT_EQ(screen.Background(7, 40), os::kBlue);
    EXPECT_EQ(screen.Background(13, 40), os::kBlue);
}

// ClrScr paints with the current background, so the colour is set first. Call this before
// os::Window narrows the output window.
void FillBlue() {
    os::TextBackground(os::kBlue);
    os::ClrScr();
}

TEST(MessageWindow, CentresTheTextOnRow10InRed) {
    HeadlessScreen screen;
    FillBlue();
    // A small window left behind by a caller: the frame must still land on whole-screen positions.
    os::Window(5, 5, 20, 20);
    screen.QueueKeys("\r\r");  // WaitKey drops a waiting key, then reads the next
    MessageWindow("Diskette voll");
    ExpectFrame(screen, os::kLightGray);
    EXPECT_EQ(screen.Text(10, 34, 46), "Diskette voll");  // 40 - 13 / 2
    // The cell left of the text is blank, so the text starts exactly at 34 and not earlier.
    EXPECT_EQ(screen.Text(10, 33, 33), " ");
    EXPECT_EQ(screen.Foreground(10, 34), os::kRed);
    EXPECT_EQ(screen.Background(10, 34), os::kLightGray);
    EXPECT_FALSE(os::CursorVisible());
    EXPECT_FALSE(os::KeyPressed());  // both keys were read
    os::GotoXY(80, 25);              // the output window is the whole screen again
    EXPECT_EQ(os::WhereX(), 80);
}

TEST(InfoWindow, BlackTextAndNoKeyWait) {
    HeadlessScreen screen;
    FillBlue();
    // One key is enough here: if InfoWindow waited or flushed, the last check would find no key.
    screen.QueueKeys("x");
    InfoWindow("Bitte warten...");
    ExpectFrame(screen, os::kLightGray);
    EXPECT_EQ(screen.Text(10, 33, 47), "Bitte warten...");  // 40 - 15 / 2
    EXPECT_EQ(screen.Foreground(10, 33), os::kBlack);
    EXPECT_FALSE(os::CursorVisible());
    EXPECT_TRUE(os::KeyPressed());  // the key is still there
}

TEST(MessageWindow, ALongTextWidensTheFrame) {
    HeadlessScreen screen;
    FillBlue();
    screen.QueueKeys("\r\r");
    // 61 characters run from column 10 to 70, where the normal frame has its borders, so the frame
    // moves out to columns 9 and 71.
    const std::string text = "Nicht genug Speicher zum kopieren von C:\\ TMPAZEB.&&& nach A:";
    ASSERT_EQ(text.size(), 61u);
    MessageWindow(text);
    EXPECT_EQ(screen.Text(10, 9, 71), "║" + text + "║") << screen.Dump();  // 40 - 30
    EXPECT_EQ(screen.Text(8, 9, 9), "╔");
    EXPECT_EQ(screen.Text(8, 71, 71), "╗");
    EXPECT_EQ(screen.Text(12, 9, 9), "╚");
    EXPECT_EQ(screen.Text(12, 71, 71), "╝");
    EXPECT_EQ(screen.Background(10, 8), os::kBlue);
    EXPECT_EQ(screen.Background(10, 72), os::kBlue);
    EXPECT_EQ(screen.Foreground(10, 10), os::kRed);
}

TEST(FramedWindow, GrowsOnlyForTextsThatDoNotFit) {
    const struct {
        // Bounds read left, top, right, bottom, first row. 59 characters span columns 11 to 69 and
        // fit; 60 start at 10, so just the left side moves. 78 would start at column 1 with no
        // room for a border, hence the full 1 to 80, which holds 78 inside. Four lines start at 10
        // - 3 / 2 = 9 and end on row 12, which pushes the bottom to 13.
        size_t length;
        FramedWindowBounds bounds;
    } cases[] = {
        {0, {10, 8, 70, 12, 10}}, {59, {10, 8, 70, 12, 10}},  // fills the frame exactly
        {60, {9, 8, 70, 12, 10}},                             // columns 10 to 69
        {61, {9, 8, 71, 12, 10}}, {78, {1, 8, 80, 12, 10}},
        {79, {1, 8, 80, 12, 10}},  // two lines, rows 10 and 11
        {200, {1, 8, 80, 12, 9}},  // three lines, rows 9 to 11
        {255, {1, 8, 80, 13, 9}},  // four lines, rows 9 to 12
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Without a blank to break at, lines are cut at 78: 200 gives 78 + 78 + 44, and 255 gives
        // three full lines and 21.
        EXPECT_EQ(FramedWindowFor(std::string(c.length, 'x')), c.bounds);
    }
}

TEST(InfoWindow, AVeryLongTextIsBrokenAtBlanksNeverCut) {
    HeadlessScreen screen;
    std::string text;
    for (int i = 0; i < 20; ++i) text += "Wort" + std::to_string(i % 10) + " ";
    text.pop_back();  // 119 characters: two lines
    InfoWindow(text);
    const FramedWindowBounds b = FramedWindowFor(text);
    // Thirteen words with their blanks make 77 characters, a fourteenth would make 83. The longer
    // line covers columns 2 to 78, so the frame is 1 to 79.
    EXPECT_EQ(b, (FramedWindowBounds{1, 8, 79, 12, 10}));  // 77 and 41 characters
    std::string shown;                                     // the lines joined again by one blank
    for (int row = b.firstRow; row <= b.firstRow + 1; ++row) {
        std::string line = screen.Text(row, b.left + 1, b.right - 1);
        // Strips the blanks that centre the line. A word cut in two would come back with an extra
        // blank and fail the comparison.
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        shown += (shown.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(shown, text) << screen.Dump();
    EXPECT_EQ(screen.Text(11, 1, 1), "║");
    EXPECT_EQ(screen.Text(11, 79, 79), "║");
}

TEST(ShowStatusLine, WritesRow25OnBlackWithTheCursorHidden) {
    HeadlessScreen screen;
    FillBlue();
    // This window has no row 25, so the text can appear there only if the whole screen is set
    // first.
    os::Window(10, 10, 20, 12);
    ShowStatusLine("Packe...", os::kYellow);
    EXPECT_EQ(screen.Text(25, 1, 9), "Packe... ");
    EXPECT_EQ(screen.Foreground(25, 1), os::kYellow);
    EXPECT_EQ(screen.Background(25, 1), os::kBlack);
    EXPECT_EQ(screen.Background(25, 9), os::kBlue);  // no line end, nothing cleared
    // Eight characters leave the cursor in column 9; a line end would have moved it.
    EXPECT_EQ(os::WhereX(), 9);
    EXPECT_EQ(os::WhereY(), 25);
    EXPECT_FALSE(os::CursorVisible());
}

TEST(Cursor, HideAndShowChangeOnlyBit5OfTheStartLine) {
    HeadlessScreen screen;
    os::SetCursorShape(0x0C0D);
    HideCursor();
    EXPECT_EQ(os::GetCursorShape(), 0x2C0D);
    // Hiding twice must set the bit again, not toggle it back.
    HideCursor();
    EXPECT_EQ(os::GetCursorShape(), 0x2C0D);
    ShowCursor();
    EXPECT_EQ(os::GetCursorShape(), 0x0C0D);
    EXPECT_TRUE(os::CursorVisible());
}

TEST(WaitKey, DiscardsAWaitingKeyAndReturnsTheNext) {
    HeadlessScreen screen;
    screen.QueueKeys("ab");
    EXPECT_EQ(WaitKey(), 'b');
    screen.QueueKeys(
        "\x1bOP"
        "c");  // a waiting F1 goes with both codes
    EXPECT_EQ(WaitKey(), 'c');
    screen.QueueKeys(
        "\x1b[15~"
        "\x1b[17~");  // an extended key returns 0, drops its scan
    // The first sequence is discarded as the waiting key, the second is the one returned. No key
    // is left, so its second code was read too.
    EXPECT_EQ(WaitKey(), 0);
    EXPECT_FALSE(os::KeyPressed());
}

TEST(EscPressed, ReadsOneKeyAndTellsEsc) {
    HeadlessScreen screen;
    EXPECT_FALSE(EscPressed());  // nothing waiting: at once
    // The sequence begins with the same byte as a plain Esc, so it must be recognised as one whole
    // key.
    screen.QueueKeys("\x1bOQ");  // F2: both codes read, not Esc
    EXPECT_FALSE(EscPressed());
    EXPECT_FALSE(os::KeyPressed());
    // A key other than Esc is consumed as well: the first call takes x, the second finds Esc, the
    // third finds nothing.
    screen.QueueKeys("x\x1b");
    EXPECT_FALSE(EscPressed());
    EXPECT_TRUE(EscPressed());
    EXPECT_FALSE(EscPressed());
    screen.QueueKeys("\x1b[2;3~");  // Alt+Ins: extended, not Esc
    EXPECT_FALSE(EscPressed());
    EXPECT_FALSE(os::KeyPressed());
}

}  // namespace
}  // namespace zeb
