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

void ExpectFrame(const HeadlessScreen& screen, int background) {
    const std::string line = [] {
        std::string s;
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

void FillBlue() {
    os::TextBackground(os::kBlue);
    os::ClrScr();
}

TEST(MessageWindow, CentresTheTextOnRow10InRed) {
    HeadlessScreen screen;
    FillBlue();
    os::Window(5, 5, 20, 20);
    screen.QueueKeys("\r\r");  // WaitKey drops a waiting key, then reads the next
    MessageWindow("Diskette voll");
    ExpectFrame(screen, os::kLightGray);
    EXPECT_EQ(screen.Text(10, 34, 46), "Diskette voll");  // 40 - 13 / 2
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
    screen.QueueKeys("x");
    InfoWindow("Bitte warten...");
    ExpectFrame(screen, os::kLightGray);
    EXPECT_EQ(screen.Text(10, 33, 47), "Bitte warten...");  // 40 - 15 / 2
    EXPECT_EQ(screen.Foreground(10, 33), os::kBlack);
    EXPECT_FALSE(os::CursorVisible());
    EXPECT_TRUE(os::KeyPressed());  // the key is still there
}

TEST(MessageWindow, LongTextsOverwriteTheFrame) {
    HeadlessScreen screen;
    screen.QueueKeys("\r\r");
    const std::string text(64, 'x');
    MessageWindow(text);
    EXPECT_EQ(screen.Text(10, 8, 8), "x");  // 40 - 32
    EXPECT_EQ(screen.Text(10, 71, 71), "x");
    EXPECT_EQ(screen.Text(10, 72, 72), " ");
    EXPECT_EQ(screen.Foreground(10, 70), os::kRed);
}

TEST(ShowStatusLine, WritesRow25OnBlackWithTheCursorHidden) {
    HeadlessScreen screen;
    FillBlue();
    os::Window(10, 10, 20, 12);
    ShowStatusLine("Packe...", os::kYellow);
    EXPECT_EQ(screen.Text(25, 1, 9), "Packe... ");
    EXPECT_EQ(screen.Foreground(25, 1), os::kYellow);
    EXPECT_EQ(screen.Background(25, 1), os::kBlack);
    EXPECT_EQ(screen.Background(25, 9), os::kBlue);  // no line end, nothing cleared
    EXPECT_EQ(os::WhereX(), 9);
    EXPECT_EQ(os::WhereY(), 25);
    EXPECT_FALSE(os::CursorVisible());
}

TEST(Cursor, HideAndShowChangeOnlyBit5OfTheStartLine) {
    HeadlessScreen screen;
    os::SetCursorShape(0x0C0D);
    HideCursor();
    EXPECT_EQ(os::GetCursorShape(), 0x2C0D);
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
    EXPECT_EQ(WaitKey(), 0);
    EXPECT_FALSE(os::KeyPressed());
}

TEST(EscPressed, ReadsOneKeyAndTellsEsc) {
    HeadlessScreen screen;
    EXPECT_FALSE(EscPressed());  // nothing waiting: at once
    screen.QueueKeys("\x1bOQ");  // F2: both codes read, not Esc
    EXPECT_FALSE(EscPressed());
    EXPECT_FALSE(os::KeyPressed());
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
