// progress_window_test.cpp — the progress layout read back from the headless screen.
#include "engine/progress_window.h"

#include <gtest/gtest.h>

#include "os/keyboard.h"
#include "os/screen.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

// Results are cut, not rounded: 500 of 1000 is 20.5 and gives 20. The last two rows sit on either
// side of the signed limit: 52000000 * 41 = 2132000000 still fits, while 60000000 * 41 =
// 2460000000 does not.
TEST(BarCells, ShareOfFortyOneCellsCappedBothWays) {
    const struct {
        int32_t done, total;
        int cells;
    } cases[] = {
        {500, 1000, 20},
        {0, 1000, 0},
        {1000, 1000, 41},
        {999, 1000, 40},
        {2000, 1000, 41},  // a file grew after it was selected
        {0, 0, 41},
        {10, 0, 41},               // nothing to share: the whole bar
        {60000000, 100000000, 0},  // the product wraps to a negative number
        {52000000, 60000000, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << "/" << c.total);
        EXPECT_EQ(BarCells(c.done, c.total), c.cells);
    }
}

// Checks both ends of the valid range and the first number beyond it, which gives an empty text.
TEST(MethodText, OneTextPerMethod) {
    EXPECT_EQ(MethodText(0), "Methode: Super Fast Komp.");
    EXPECT_EQ(MethodText(4), "Methode: Max Komp.");
    EXPECT_EQ(MethodText(5), "");
}

class Progress : public ::testing::Test {
  protected:
    os::testing::HeadlessScreen screen_;
    ProgressWindow window_;
    // Sets a total of 1000 bytes so that expected bar lengths are easy to work out. The counters
    // are left alone: a second Draw in the same test keeps what was counted before.
    void Draw(std::string_view command, int method = 4) {
        window_.selectedFiles = 3;
        window_.selectedBytes = 1000;
        window_.method = method;
        window_.command = std::string(command);
        window_.Draw();
    }
};

// Text, Foreground and Background take the row first, while PutText takes the column first. The
// expected strings are UTF-8, though the window writes code page 437 bytes.
TEST_F(Progress, DrawsFrameBoxesScaleAndHelpLine) {
    Draw("add");
    EXPECT_EQ(
        screen_.Text(2), "╔" + [] {
            std::string s;
            for (int i = 0; i < 78; ++i) s += "═";
            return s;
        }() + "╗");
    EXPECT_EQ(screen_.Text(10, 1, 1), "║");
    EXPECT_EQ(screen_.Text(10, 80, 80), "║");
    EXPECT_EQ(screen_.Text(19, 2, 18), "┌── Gewählt ────┐");
    EXPECT_EQ(screen_.Text(20, 2, 18), "║Dateien:3      ║");
    EXPECT_EQ(screen_.Text(21, 2, 18), "║Bytes:1000     ║");
    EXPECT_EQ(screen_.Text(22, 2, 18), "└───────────────┘");
    EXPECT_EQ(screen_.Text(19, 62, 79), "┌── Fortschritt ─┐");
    EXPECT_EQ(screen_.Text(20, 62, 79), "║Datei:0         ║");
    EXPECT_EQ(screen_.Text(21, 62, 79), "║Bytes:0         ║");
    EXPECT_EQ(screen_.Text(20, 20, 60), "0%       25%       50%       75%     100%");
    EXPECT_EQ(screen_.Text(21, 20, 60), "■∙∙∙∙∙∙∙∙∙■∙∙∙∙∙∙∙∙∙■∙∙∙∙∙∙∙∙∙■∙∙∙∙∙∙∙∙∙■");
    EXPECT_EQ(screen_.Text(24, 1, 19), " Esc Abbruch       ");
    EXPECT_EQ(screen_.Text(24, 62, 80), "Methode: Max Komp. ");
    // Row 25 lies outside the layout and stays blank on black.
    EXPECT_EQ(screen_.Text(25), std::string(80, ' '));

    EXPECT_EQ(screen_.Foreground(1, 5), os::kBlack);
    EXPECT_EQ(screen_.Background(1, 5), os::kLightGray);
    EXPECT_EQ(screen_.Foreground(2, 1), os::kWhite);
    EXPECT_EQ(screen_.Background(10, 40), os::kBlue);
    EXPECT_EQ(screen_.Background(20, 40), os::kCyan);
    EXPECT_EQ(screen_.Foreground(20, 3), os::kWhite);
    EXPECT_EQ(screen_.Background(24, 70), os::kLightGray);
    EXPECT_EQ(screen_.Foreground(24, 70), os::kBlack);
    EXPECT_EQ(screen_.Background(25, 1), os::kBlack);
}

TEST_F(Progress, ExtractingAndTestingShowNoMethod) {
    for (std::string_view command : {"extract", "extractpath", "extractmva", "test"}) {
        SCOPED_TRACE(command);
        Draw(command);
        // Columns 20 to 80 are 61 cells, enough to hold any of the method texts.
        EXPECT_EQ(screen_.Text(24, 20, 80), std::string(61, ' '));
    }
    // A command that does show its method, drawn on the same screen; its 21 characters fill
    // columns 59-79.
    Draw("update", 3);
    EXPECT_EQ(screen_.Text(24, 59, 79), "Methode: Normal Komp.");
}

TEST_F(Progress, CountersBarAndTitle) {
    Draw("add");
    // Column 32 and 11 characters: the title covers columns 32-42 of the frame's top line.
    window_.WriteTitle(36 - 4, " Adding to ");
    EXPECT_EQ(screen_.Text(2, 32, 42), " Adding to ");
    // Two blocks make 500 bytes, 20 cells of the bar: columns 20-39 are filled and the square in
    // column 40 is still track.
    window_.BlockDone(300);
    window_.BlockDone(200);
    window_.EntryDone();
    EXPECT_EQ(screen_.Text(21, 63, 79), "Bytes:500       ║");
    EXPECT_EQ(screen_.Text(20, 63, 79), "Datei:1         ║");
    EXPECT_EQ(
        screen_.Text(21, 20, 60), std::string() + [] {
            std::string s;
            for (int i = 0; i < 20; ++i) s += "█";
            return s;
        }() + "■∙∙∙∙∙∙∙∙∙■∙∙∙∙∙∙∙∙∙■");
    EXPECT_EQ(screen_.Foreground(21, 20), os::kYellow);
    EXPECT_EQ(screen_.Background(21, 20), os::kCyan);
    // The first cell after the bar keeps the panel's white, so the bar's yellow did not spill
    // over.
    EXPECT_EQ(screen_.Foreground(21, 40), os::kWhite);

    window_.CountFile(600);  // bytes done 1100: more than selected, the bar stops at 41
    EXPECT_EQ(window_.filesDone, 2);
    EXPECT_EQ(screen_.Text(21, 63, 79), "Bytes:1100      ║");
    EXPECT_EQ(screen_.Text(20, 63, 79), "Datei:1         ║");  // shown only for finished entries
    // Column 60 is the 41st and last cell. Column 61 is the gap before the right-hand box, which
    // an uncapped bar of 45 cells would overwrite.
    EXPECT_EQ(screen_.Text(21, 60, 60), "█");
    EXPECT_EQ(screen_.Text(21, 61, 61), " ");
}

TEST_F(Progress, FullBarWithZeroTotal) {
    Draw("add");
    window_.selectedBytes = 0;
    // Nothing selected and nothing done still fills the bar, through the rule for a total of 0.
    window_.CountFile(0);
    std::string full;
    for (int i = 0; i < 41; ++i) full += "█";
    EXPECT_EQ(screen_.Text(21, 20, 60), full);
    // Drawing again brings back the empty track and a total of 1000. With 0 bytes done ShowBar
    // would paint nothing, so a full bar here can only come from ShowFullBar.
    Draw("add");
    window_.ShowFullBar();
    EXPECT_EQ(screen_.Text(21, 20, 60), full);
}

TEST_F(Progress, WorkingWindowKeepsItsCursorAcrossUpdates) {
    Draw("add");
    window_.WriteText("FIRST.TXT");
    // Updates a counter and the bar in the middle of a line; the text that follows must still land
    // on that line.
    window_.BlockDone(10);
    window_.MoveToColumn(40);
    window_.WriteText("50%");
    window_.NewLine();
    window_.WriteText("SECOND");
    EXPECT_EQ(screen_.Text(3, 2, 10), "FIRST.TXT");
    // Window column 40 is screen column 41, because the working window starts at column 2.
    EXPECT_EQ(screen_.Text(3, 41, 43), "50%");
    EXPECT_EQ(screen_.Text(4, 2, 7), "SECOND");
    EXPECT_EQ(screen_.Background(3, 2), os::kBlue);
    EXPECT_EQ(screen_.Foreground(3, 2), os::kWhite);
    window_.ShowBar();
    // Six characters of SECOND leave the cursor at column 7 of the window's second row, and
    // ShowBar must put it back there.
    EXPECT_EQ(os::WhereX(), 7);
    EXPECT_EQ(os::WhereY(), 2);
}

TEST_F(Progress, EscPressedReadsOneWaitingKey) {
    Draw("add");
    EXPECT_FALSE(window_.EscPressed());  // nothing waiting: returns at once
    screen_.QueueKeys("\x1bOP");         // F1: an extended key, both codes read
    EXPECT_FALSE(window_.EscPressed());
    // An empty queue shows that the second code of F1 was taken too, not left for the next call.
    EXPECT_FALSE(os::KeyPressed());
    // An ordinary key has a single code and does not count as Esc either.
    screen_.QueueKeys("a");
    EXPECT_FALSE(window_.EscPressed());
}

}  // namespace
}  // namespace zeb
