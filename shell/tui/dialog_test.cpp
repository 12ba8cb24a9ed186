// dialog_test.cpp — dialogs: input lines, clusters, labels, buttons, data, message boxes.
#include "shell/tui/dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "os/screen.h"
#include "shell/tui/message_box.h"
#include "shell/tui/static_text.h"
#include "shell/tui/testing/tui_fixture.h"

namespace zeb::tui {
namespace {

using testing::TuiTest;

constexpr uint8_t kTab = 9;

// The "Set Password" layout: label, input line, OK (default) and Cancel.
std::unique_ptr<Dialog> PasswordDialog(char mask, int maxLength = 12) {
    auto d = std::make_unique<Dialog>(Rect{20, 8, 60, 16}, "Set Password");
    // The input line goes in first, which puts it first in the Tab order, and the label after it
    // needs its pointer. At 14 cells wide it shows 12 characters between the two arrow cells.
    auto* input = d->insert(std::make_unique<InputLine>(Rect{3, 3, 17, 4}, maxLength, mask));
    d->insert(std::make_unique<Label>(Rect{2, 2, 12, 3}, "~P~assword", input));
    d->insert(std::make_unique<Button>(Rect{5, 5, 15, 7}, "~O~k", cmOK, true));
    d->insert(std::make_unique<Button>(Rect{20, 5, 30, 7}, "Cancel", cmCancel));
    return d;
}

// The keys are scripted before the dialog starts, because ExecuteDialog returns only when the
// modal run has ended. The second run opens with "secret" and proves that typed text is dropped on
// Esc. An empty desktop at the end shows that both dialogs were destroyed.
TEST_F(TuiTest, DialogReturnsWhatWasTypedAndNothingOnCancel) {
    std::string password = "old";
    input.Type("secret\r");
    EXPECT_EQ(ExecuteDialog(PasswordDialog(0), password), cmOK);
    EXPECT_EQ(password, "secret");  // the opening text was selected, typing replaced it

    input.Type("other").key(27, kScanEsc);
    EXPECT_EQ(ExecuteDialog(PasswordDialog(0), password), cmCancel);
    EXPECT_EQ(password, "secret");
    EXPECT_TRUE(app.desktop().Children().empty());
}

TEST_F(TuiTest, InputLineStopsAtItsMaximumAndMasksPasswords) {
    std::string password;
    std::string shown;
    // The screen must be read inside Then, while the dialog is still open. Text counts rows and
    // columns from 1, and the desktop starts one row down: desktop cell (23,11) is therefore row
    // 13, column 24.
    input.Type("abcdefghijklmnop").Then([&] { shown = Text(13, 24, 37); }).Type("\r");
    ExecuteDialog(PasswordDialog('*'), password);
    // Of the 16 characters typed, the last four are refused. With the cursor at 12, first_ becomes
    // 1, so the picture has the left arrow, 11 mask characters, the cursor cell and an empty arrow
    // cell.
    EXPECT_EQ(password, "abcdefghijkl");
    // The line at desktop (23,11) is 14 wide: 12 visible, scrolled so the cursor has a cell.
    EXPECT_EQ(shown, Utf8("\x11***********  "));
}

// Right followed by Backspace reveals where the cursor stood at opening. Behind a text that fits,
// Right has no effect and Backspace removes the last character. On the start of a longer text,
// Right goes to 1 and Backspace removes the first character.
TEST_F(TuiTest, InputLineOpensShowingItsStart) {
    const struct {
        const char* opening;
        const char* shown;   // the 14 cells of the line when the dialog opens
        const char* result;  // after Right and Backspace
    } cases[] = {
        {"abcdefghijkl", " abcdefghijkl ", "abcdefghijk"},  // fills the line: not scrolled
        {"abcdefghijklmnop", " abcdefghijkl\x10", "bcdefghijklmnop"},  // cursor on its start
        {"  /  /  ", "   /  /       ", "  /  / "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening);
        std::string value = c.opening, shown;
        input.Then([&] { shown = Text(13, 24, 37); })
            .key(0, kScanRight)
            .key(8, kScanBackspace)
            .Type("\r");
        // The maximum is 20 here, so the opening text of 16 characters is longer than the visible
        // part but is not cut.
        ExecuteDialog(PasswordDialog(0, 20), value);
        EXPECT_EQ(shown, Utf8(c.shown));
        EXPECT_EQ(value, c.result);
    }
}

// Each case opens with the whole text selected and the cursor behind it. In the Left case the
// cursor goes from 3 to 2, and Backspace then removes the "b". The dialog is rebuilt for each
// case, so the overwrite mode set by Ins does not carry over.
TEST_F(TuiTest, InputLineEditingKeys) {
    const struct {
        const char* opening;
        std::vector<os::PcKey> keys;
        const char* result;
    } cases[] = {
        {"old", {{0, kScanHome}, {'x', 0}}, "xold"},           // Home keeps the text
        {"old", {{8, kScanBackspace}}, ""},                    // Backspace on a selection
        {"abc", {{0, kScanLeft}, {8, kScanBackspace}}, "ac"},  // Left ends the selection
        {"abc", {{0, kScanHome}, {0, kScanDel}}, "bc"},
        {"abc", {{0, kScanHome}, {0, kScanIns}, {'X', 0}, {'Y', 0}}, "XYc"},  // overwrite
        {"abc", {{0, kScanEnd}, {'d', 0}}, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening);
        std::string value = c.opening;
        for (const os::PcKey& k : c.keys) input.key(k.code, k.scan, k.shift);
        input.Type("\r");
        ExecuteDialog(PasswordDialog(0), value);
        EXPECT_EQ(value, c.result);
    }
}

// The "Preferences" layout: radio buttons, check boxes of one and two items.
std::unique_ptr<Dialog> PreferencesDialog() {
    // The insertion order of the clusters fixes the order of the data fields: method, processing,
    // type, columns. The labels between them hold no data and are skipped.
    auto d = std::make_unique<Dialog>(Rect{10, 4, 70, 20}, "Preferences");
    // Five items in five rows make a single column, so an item's index is also its row.
    auto* method = d->insert(std::make_unique<RadioButtons>(
        Rect{3, 3, 30, 8}, std::vector<std::string>{"~S~uper Fast compression",
                                                    "~F~ast compression", "~L~essMem compression",
                                                    "~N~ormal compression", "~M~ax compression"}));
    d->insert(std::make_unique<Label>(Rect{2, 2, 22, 3}, "Compression Method", method));
    auto* processing = d->insert(std::make_unique<CheckBoxes>(
        Rect{3, 10, 32, 12},
        std::vector<std::string>{"~D~elete after archiving", "~Q~uery on overwrite"}));
    d->insert(std::make_unique<Label>(Rect{2, 9, 22, 10}, "File processing", processing));
    auto* type = d->insert(std::make_unique<CheckBoxes>(
        Rect{33, 3, 52, 4}, std::vector<std::string>{"~H~idden/System"}));
    d->insert(std::make_unique<Label>(Rect{32, 2, 53, 3}, "Type of files", type));
    auto* columns = d->insert(std::make_unique<CheckBoxes>(
        Rect{33, 6, 55, 8}, std::vector<std::string>{"Director~y~ window", "~A~rchive window"}));
    d->insert(std::make_unique<Label>(Rect{32, 5, 52, 6}, "Use two columns", columns));
    d->insert(std::make_unique<Button>(Rect{15, 13, 25, 15}, "~O~k", cmOK, true));
    d->insert(std::make_unique<Button>(Rect{30, 13, 40, 15}, "Cancel", cmCancel));
    return d;
}

struct Preferences {
    // The method is an index, so 3 is the fourth item, "Normal compression". The other fields are
    // bit sets: processing = 2 has bit 1 set, which is "Query on overwrite".
    uint16_t method = 3, processing = 2, type = 0, columns = 0;
};

// Alt+letter reaches a cluster whichever control has the focus. Alt+M sets index 4, and Alt+D
// flips bit 0 of 2 to give 3. Alt+Y, Alt+A, Alt+Y leaves bit 0 off and bit 1 on, hence 2. Enter is
// not used by the focused cluster and so presses the default button.
TEST_F(TuiTest, ClustersGiveTheirBitValues) {
    Preferences p;
    input.Alt('m').Alt('d').Alt('h').Alt('y').Alt('a').Alt('y').Type("\r");
    auto d = PreferencesDialog();
    ASSERT_EQ(ExecuteDialog(std::move(d), p.method, p.processing, p.type, p.columns), cmOK);
    EXPECT_EQ(p.method, 4);      // Max
    EXPECT_EQ(p.processing, 3);  // delete on, query kept on
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.columns, 2);  // directory toggled twice, archive once
}

// Up moves the choice from 3 to 2 and then to 1. In the check boxes the focus starts on item 0
// whatever the value is: Space turns 2 into 3, Down goes to item 1, and Space clears bit 1,
// leaving 1.
TEST_F(TuiTest, RadioButtonsHaveTheFocusFirstAndArrowsChoose) {
    Preferences p;
    std::string shown;
    // Row 9 is the dialog's row 4 plus the cluster's 3 plus 2 for the screen; column 14 is 10 + 3
    // + 1. The empty brackets also show that the first item is not the chosen one.
    input.Then([&] { shown = Text(9, 14, 20); })
        .key(0, kScanUp)
        .key(0, kScanUp)
        .key(kTab, kScanTab)  // to the check boxes: Space toggles the focused one
        .key(' ', kScanSpace)
        .key(0, kScanDown)
        .key(' ', kScanSpace)
        .Type("\r");
    ExecuteDialog(PreferencesDialog(), p.method, p.processing, p.type, p.columns);
    EXPECT_EQ(shown, Utf8(" ( ) Su"));  // the first radio item, row 9 of the screen
    EXPECT_EQ(p.method, 1);
    EXPECT_EQ(p.processing, 1);  // delete on, query off
}

TEST_F(TuiTest, RadioButtonsShowTheChosenItem) {
    Preferences p;
    p.method = 2;
    std::string row;
    // Item 2 is two rows below the first one. Character 7 is the bullet, drawn in the middle cell
    // of the icon.
    input.Then([&] { row = Text(9 + 2, 14, 18); }).key(27, kScanEsc);
    ExecuteDialog(PreferencesDialog(), p.method, p.processing, p.type, p.columns);
    EXPECT_EQ(row, Utf8(" (\x07) "));
}

TEST_F(TuiTest, TabAndShiftTabWalkTheControlsInOrder) {
    auto d = PasswordDialog(0);
    // The plain pointer stays valid after the unique_ptr is moved, as only the ownership passes
    // on. The callback uses it only while the dialog runs, before ExecuteDialog destroys it.
    Dialog* raw = d.get();
    std::vector<std::string> focus;
    auto record = [&] {
        for (const auto& c : raw->Children())
            if (c->IsFocused())
                focus.push_back(dynamic_cast<Button*>(c.get())
                                    ? dynamic_cast<Button*>(c.get())->title
                                    : "input");
    };
    // Three Tabs go through both buttons and back to the input line, passing over the label, which
    // is not selectable. Shift+Tab, sent with character code 0, then wraps backwards from the
    // first control to the last.
    input.Then(record)
        .key(kTab, kScanTab)
        .Then(record)
        .key(kTab, kScanTab)
        .Then(record)
        .key(kTab, kScanTab)
        .Then(record)
        .key(0, kScanTab, os::kShiftLeft)
        .Then(record)
        .key(27, kScanEsc);
    std::string value;
    ExecuteDialog(std::move(d), value);
    EXPECT_EQ(focus, (std::vector<std::string>{"input", "~O~k", "Cancel", "input", "Cancel"}));
}

TEST_F(TuiTest, LabelHotLetterFocusesItsControlAndEnterOnAButtonPressesIt) {
    auto d = PasswordDialog(0);
    // The line is looked up before the dialog is handed over; the callback reads it during the
    // modal run.
    InputLine* line = nullptr;
    for (const auto& c : d->Children())
        if (auto* l = dynamic_cast<InputLine*>(c.get())) line = l;
    bool focusedAfterAlt = false;
    // Two Tabs lead to "Cancel", so the focus is really elsewhere when Alt+P is pressed.
    input.key(kTab, kScanTab).key(kTab, kScanTab).Alt('p').Then([&] {
        focusedAfterAlt = line->IsFocused();
    });
    // Two more Tabs return to "Cancel". Enter there must press the focused button and not the
    // default "Ok", which the cmCancel result and the unchanged value prove.
    input.key(kTab, kScanTab).key(kTab, kScanTab).Type("\r");  // Enter on "Cancel"
    std::string value = "kept";
    EXPECT_EQ(ExecuteDialog(std::move(d), value), cmCancel);
    EXPECT_TRUE(focusedAfterAlt);
    EXPECT_EQ(value, "kept");
}

TEST_F(TuiTest, ButtonHotLetterAndDisabledCommand) {
    // Plain letters reach buttons when the focused control does not take them.
    auto d = std::make_unique<Dialog>(Rect{20, 8, 60, 16}, "Frage");
    d->insert(std::make_unique<Button>(Rect{5, 5, 15, 7}, "~J~a", cmYes, true));
    d->insert(std::make_unique<Button>(Rect{20, 5, 30, 7}, "~N~ein", cmNo));
    // With no input line in the dialog, the bare letter is not taken as text and finds its button
    // through the hot key pass. The default button has another command, so cmNo can only come from
    // the letter.
    input.Type("n");
    EXPECT_EQ(ExecuteDialog(std::move(d)), cmNo);
}

// The script has no closing Enter. When it runs out the run ends with cmCancel, so a test with too
// few keys does not hang, and the typed "abc" is not copied to the value.
TEST_F(TuiTest, ScriptRunningOutCancelsTheModalDialog) {
    std::string value;
    input.Type("abc");
    EXPECT_EQ(ExecuteDialog(PasswordDialog(0), value), cmCancel);
    EXPECT_EQ(value, "");
}

TEST_F(TuiTest, MessageBoxIsCentredWithTitleWrappedTextAndButton) {
    std::vector<std::string> rows;
    input.Then([&] {
        // The box covers desktop rows 7 to 15, which are screen rows 9 to 17, and columns 21 to
        // 60. Thus rows[0] is the top frame and rows[8] the bottom one.
        for (int r = 9; r <= 17; ++r) rows.push_back(Text(r, 21, 60));
    });
    input.Type("\r");
    const Command answer =
        MessageBox("Datei \"XTK.OVL\" wurde nicht im ZEB-Verzeichnis gefunden", MessageKind::Error);
    EXPECT_EQ(answer, cmOK);
    // ASSERT stops the test here, so the indexing below cannot run past the end if the callback
    // was not called.
    ASSERT_EQ(rows.size(), 9u);
    // Text returns UTF-8, where a frame character takes three bytes, hence substr(0, 3).
    EXPECT_EQ(rows[0].substr(0, 3), Utf8("\xc9"));  // top-left corner at 21,9
    EXPECT_NE(rows[0].find(" Fehler "), std::string::npos);
    // Column 62 is outside the box, which ends at 60. The shadow recolours the cell there to dark
    // grey on black.
    EXPECT_EQ(screen.Foreground(10, 62), os::kDarkGray);  // the shadow
    EXPECT_EQ(screen.Background(10, 62), os::kBlack);
    EXPECT_EQ(rows[2], Utf8("\xba  Datei \"XTK.OVL\" wurde nicht im      \xba"));
    EXPECT_EQ(rows[3], Utf8("\xba  ZEB-Verzeichnis gefunden            \xba"));
    EXPECT_NE(rows[6].find("OK"), std::string::npos);
    EXPECT_EQ(rows[8].substr(0, 3), Utf8("\xc8"));  // bottom row 17
}

// All commands but one are disabled, yet the default button must answer. The checks after the run
// show that the earlier set is back as it was, with its one enabled command.
TEST_F(TuiTest, DialogCommandsWorkWhileTheApplicationDisabledThem) {
    DisableCommands(CommandSet::all());
    EnableCommand(139);
    input.Type("\r");
    // The literal is split because a hex escape takes every hex digit that follows: the two
    // letters "ff" would otherwise become part of \x94.
    EXPECT_EQ(MessageBox("Kann X nicht \x94"
                         "ffnen.",
                         MessageKind::Error),
              cmOK);
    EXPECT_FALSE(CommandEnabled(cmOK));  // the set is restored afterwards
    EXPECT_TRUE(CommandEnabled(139));
}

TEST_F(TuiTest, ConfirmationAnswers) {
    const struct {
        const char* keys;
        // Enter takes the default, and the bare hot letters answer directly. Tab followed by Enter
        // presses the second button, since a focused button has priority over the default.
        Command answer;
    } cases[] = {{"\r", cmYes}, {"j", cmYes}, {"n", cmNo}, {"\x1b", cmCancel}, {"\t\r", cmNo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        input.Type(c.keys);
        const Command a = MessageBox("   Ist der Drucker bereit?", MessageKind::Confirmation);
        EXPECT_EQ(a, c.answer);
        EXPECT_EQ(IsYes(a), c.answer == cmYes);
    }
}

TEST_F(TuiTest, ConfirmationShowsGermanButtonsAndKeepsLeadingBlanks) {
    std::string textRow, buttons;
    input.Then([&] {
        // The text area begins at column 24, behind the frame and two blanks, and is 35 cells
        // wide. The expected row is therefore padded with blanks to 35. The buttons are read over
        // the full width of the box.
        textRow = Text(11, 24, 58);
        buttons = Text(15, 21, 60);
    });
    input.Type("\r");
    MessageBox("      L\x94sche gew\x84hlte Datei(en)", MessageKind::Confirmation);
    EXPECT_EQ(textRow, Utf8("      L\x94sche gew\x84hlte Datei(en)    "));
    EXPECT_NE(buttons.find("Ja"), std::string::npos);
    EXPECT_NE(buttons.find("Nein"), std::string::npos);
}

TEST_F(TuiTest, FormattedMessageBox) {
    std::string row;
    input.Then([&] { row = Text(11, 24, 58); }).Type("\r");
    // The argument is already 12 characters long, so %-12s adds no padding and its leading blanks
    // survive. With the blank in front the line has 33 characters, and two blanks fill the 35
    // cells.
    MessageBox(MessageKind::Information, " %-12s ist kein ZEB-Archiv", {"       A.TXT"});
    EXPECT_EQ(row, "        A.TXT ist kein ZEB-Archiv  ");
}

TEST_F(TuiTest, ThreeLineErrorBoxAtItsPlace) {
    std::vector<std::string> rows;
    input.Then([&] {
        for (int r = 10; r <= 19; ++r) rows.push_back(Text(r, 11, 70));
    });
    input.Type("\r");
    // The given rectangle is used as it stands: desktop rows 8 to 17 are screen rows 10 to 19.
    // Each \r starts a new line, and the leading blanks that centre the text by hand must be kept.
    MessageBoxRect({10, 8, 70, 18},
                   "                Multiple volume archiv \r"
                   "        kann nur auf Disketten erstellt werden \r"
                   "          und Archiv darf nicht existieren",
                   MessageKind::Error);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].substr(0, 3), Utf8("\xc9"));
    // Five bytes come before the text: three for the frame character in UTF-8 and two blanks.
    EXPECT_EQ(rows[2].substr(5, 39), "                Multiple volume archiv ");
    EXPECT_EQ(rows[3].substr(5, 47), "        kann nur auf Disketten erstellt werden ");
    EXPECT_EQ(rows[4].substr(5, 42), "          und Archiv darf nicht existieren");
    EXPECT_EQ(rows[9].substr(0, 3), Utf8("\xc8"));
}

TEST_F(TuiTest, MessageBoxGrowsToHoldItsText) {
    std::string path = "C:\\";
    // The path has 3 + 6 * 9 + 9 = 66 characters. A box needs 5 cells besides its text, which
    // gives the width of 71 expected below.
    for (int i = 0; i < 6; ++i) path += "VERZEICH\\";
    path += "DATEI.TXT";  // 66 characters without a blank
    std::string many;
    // A text width of 35 holds seven words (34 characters), so 40 words need six lines. The usual
    // box of 9 rows has space for four, so it grows by two, one row up and one down.
    for (int i = 0; i < 40; ++i) many += "Wort ";
    const struct {
        std::string text;
        Rect bounds;
    } cases[] = {
        {"Kann X nicht \x94"
         "ffnen.",
         {20, 7, 60, 16}},  // fits: the box as specified
        {"Kann " + path +
             " nicht \x94"
             "ffnen.",
         {5, 7, 76, 16}},         // as wide as the path
        {many, {20, 6, 60, 17}},  // six lines of seven words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MessageBoxBounds({20, 7, 60, 16}, c.text), c.bounds);
        std::string shown;
        // Reads the text back from the open box and joins its lines with one blank, because
        // wrapping drops the blank at a break. If the result equals the input, nothing was cut
        // off.
        input.Then([&] {
            const Rect b = c.bounds;
            for (int row = b.ay + 2; row < b.by - 3; ++row) {  // screen row = desktop row + 2
                std::string line = Text(row + 2, b.ax + 4, b.bx - 2);
                line.erase(line.find_last_not_of(' ') + 1);
                if (!line.empty()) shown += (shown.empty() ? "" : " ") + line;
            }
            // Checks the top left corner and a cell of the right frame, which a text wider than
            // its box would overwrite.
            EXPECT_EQ(Text(b.ay + 2, b.ax + 1, b.ax + 1), Utf8("\xc9"));
            EXPECT_EQ(Text(b.ay + 4, b.bx, b.bx), Utf8("\xba"));  // the frame is whole
        });
        input.Type("\r");
        MessageBox(c.text, MessageKind::Error);
        std::string expected = c.text;
        // The repeated words end in a blank that the trimmed screen lines cannot show, so it is
        // removed from the expected text too.
        expected.erase(expected.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, Utf8(expected));
    }
}

// A plain TEST is enough, as no screen or event source is involved. In the first case "  ab cd"
// would need 7 cells, so the break comes after "ab" and the blank there vanishes, while the
// leading two stay. The pair \r\n counts as one break.
TEST(WrapText, BreaksAtBlanksKeepsLeadingBlanksAndLineBreaks) {
    EXPECT_EQ(WrapText("  ab cd ef", 6), (std::vector<std::string>{"  ab", "cd ef"}));
    EXPECT_EQ(WrapText("a\rb\r\nc\nd", 10), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A word longer than the width is cut hard into pieces of 4.
    EXPECT_EQ(WrapText("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    // A trailing blank beyond the width must not start an extra empty line, whereas an empty text
    // still gives one line.
    EXPECT_EQ(WrapText("abcd ", 4), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(WrapText("", 4), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace zeb::tui
