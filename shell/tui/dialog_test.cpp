// dialog_test.cpp — dialogs: input lines, clusters, labels, buttons, data, message boxes.
#include "shell/tui/dialog.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "os/screen.h"
#include "shell/tui/message_box.h"
#include "shell/tui/static_text.h"
#include "shell/tui/testing/tui_fixture.h"

namespace zeb::tui {
namespace {

using testing::TuiTest;

constexpr uint8_t kTab = 9;

// The "Set Password" layout: label, input line, OK (default) and Cancel.
std::unique_ptr<Dialog> passwordDialog(char mask, int maxLength = 12) {
    auto d = std::make_unique<Dialog>(Rect{20, 8, 60, 16}, "Set Password");
    auto* input = d->insert(std::make_unique<InputLine>(Rect{3, 3, 17, 4}, maxLength, mask));
    d->insert(std::make_unique<Label>(Rect{2, 2, 12, 3}, "~P~assword", input));
    d->insert(std::make_unique<Button>(Rect{5, 5, 15, 7}, "~O~k", cmOK, true));
    d->insert(std::make_unique<Button>(Rect{20, 5, 30, 7}, "Cancel", cmCancel));
    return d;
}

TEST_F(TuiTest, DialogReturnsWhatWasTypedAndNothingOnCancel) {
    std::string password = "old";
    input.type("secret\r");
    EXPECT_EQ(executeDialog(passwordDialog(0), password), cmOK);
    EXPECT_EQ(password, "secret");  // the opening text was selected, typing replaced it

    input.type("other").key(27, kScanEsc);
    EXPECT_EQ(executeDialog(passwordDialog(0), password), cmCancel);
    EXPECT_EQ(password, "secret");
    EXPECT_TRUE(app.desktop().children().empty());
}

TEST_F(TuiTest, InputLineStopsAtItsMaximumAndMasksPasswords) {
    std::string password;
    std::string shown;
    input.type("abcdefghijklmnop").then([&] { shown = text(13, 24, 37); }).type("\r");
    executeDialog(passwordDialog('*'), password);
    EXPECT_EQ(password, "abcdefghijkl");
    // The line at desktop (23,11) is 14 wide: 12 visible, scrolled so the cursor has a cell.
    EXPECT_EQ(shown, utf8("\x11***********  "));
}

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
        input.then([&] { shown = text(13, 24, 37); })
            .key(0, kScanRight)
            .key(8, kScanBackspace)
            .type("\r");
        executeDialog(passwordDialog(0, 20), value);
        EXPECT_EQ(shown, utf8(c.shown));
        EXPECT_EQ(value, c.result);
    }
}

TEST_F(TuiTest, InputLineEditingKeys) {
    const struct {
        const char* opening;
        std::vector<os::PcKey> keys;
        const char* result;
    } cases[] = {
        {"old", {{0, kScanHome}, {'x', 0}}, "xold"},             // Home keeps the text
        {"old", {{8, kScanBackspace}}, ""},                      // Backspace on a selection
        {"abc", {{0, kScanLeft}, {8, kScanBackspace}}, "ac"},  // Left ends the selection
        {"abc", {{0, kScanHome}, {0, kScanDel}}, "bc"},
        {"abc", {{0, kScanHome}, {0, kScanIns}, {'X', 0}, {'Y', 0}}, "XYc"},  // overwrite
        {"abc", {{0, kScanEnd}, {'d', 0}}, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening);
        std::string value = c.opening;
        for (const os::PcKey& k : c.keys) input.key(k.code, k.scan, k.shift);
        input.type("\r");
        executeDialog(passwordDialog(0), value);
        EXPECT_EQ(value, c.result);
    }
}

// The "Preferences" layout: radio buttons, check boxes of one and two items.
std::unique_ptr<Dialog> preferencesDialog() {
    auto d = std::make_unique<Dialog>(Rect{10, 4, 70, 20}, "Preferences");
    auto* method = d->insert(std::make_unique<RadioButtons>(
        Rect{3, 3, 30, 8},
        std::vector<std::string>{"~S~uper Fast compression", "~F~ast compression",
                                 "~L~essMem compression", "~N~ormal compression",
                                 "~M~ax compression"}));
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
    uint16_t method = 3, processing = 2, type = 0, columns = 0;
};

TEST_F(TuiTest, ClustersGiveTheirBitValues) {
    Preferences p;
    input.alt('m').alt('d').alt('h').alt('y').alt('a').alt('y').type("\r");
    auto d = preferencesDialog();
    ASSERT_EQ(executeDialog(std::move(d), p.method, p.processing, p.type, p.columns), cmOK);
    EXPECT_EQ(p.method, 4);      // Max
    EXPECT_EQ(p.processing, 3);  // delete on, query kept on
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.columns, 2);  // directory toggled twice, archive once
}

TEST_F(TuiTest, RadioButtonsHaveTheFocusFirstAndArrowsChoose) {
    Preferences p;
    std::string shown;
    input.then([&] { shown = text(9, 14, 20); })
        .key(0, kScanUp)
        .key(0, kScanUp)
        .key(kTab, kScanTab)  // to the check boxes: Space toggles the focused one
        .key(' ', kScanSpace)
        .key(0, kScanDown)
        .key(' ', kScanSpace)
        .type("\r");
    executeDialog(preferencesDialog(), p.method, p.processing, p.type, p.columns);
    EXPECT_EQ(shown, utf8(" ( ) Su"));  // the first radio item, row 9 of the screen
    EXPECT_EQ(p.method, 1);
    EXPECT_EQ(p.processing, 1);  // delete on, query off
}

TEST_F(TuiTest, RadioButtonsShowTheChosenItem) {
    Preferences p;
    p.method = 2;
    std::string row;
    input.then([&] { row = text(9 + 2, 14, 18); }).key(27, kScanEsc);
    executeDialog(preferencesDialog(), p.method, p.processing, p.type, p.columns);
    EXPECT_EQ(row, utf8(" (\x07) "));
}

TEST_F(TuiTest, TabAndShiftTabWalkTheControlsInOrder) {
    auto d = passwordDialog(0);
    Dialog* raw = d.get();
    std::vector<std::string> focus;
    auto record = [&] {
        for (const auto& c : raw->children())
            if (c->isFocused()) focus.push_back(dynamic_cast<Button*>(c.get()) ? dynamic_cast<Button*>(c.get())->title : "input");
    };
    input.then(record).key(kTab, kScanTab).then(record).key(kTab, kScanTab).then(record)
        .key(kTab, kScanTab).then(record).key(0, kScanTab, os::kShiftLeft).then(record)
        .key(27, kScanEsc);
    std::string value;
    executeDialog(std::move(d), value);
    EXPECT_EQ(focus, (std::vector<std::string>{"input", "~O~k", "Cancel", "input", "Cancel"}));
}

TEST_F(TuiTest, LabelHotLetterFocusesItsControlAndEnterOnAButtonPressesIt) {
    auto d = passwordDialog(0);
    InputLine* line = nullptr;
    for (const auto& c : d->children())
        if (auto* l = dynamic_cast<InputLine*>(c.get())) line = l;
    bool focusedAfterAlt = false;
    input.key(kTab, kScanTab).key(kTab, kScanTab).alt('p').then([&] {
        focusedAfterAlt = line->isFocused();
    });
    input.key(kTab, kScanTab).key(kTab, kScanTab).type("\r");  // Enter on "Cancel"
    std::string value = "kept";
    EXPECT_EQ(executeDialog(std::move(d), value), cmCancel);
    EXPECT_TRUE(focusedAfterAlt);
    EXPECT_EQ(value, "kept");
}

TEST_F(TuiTest, ButtonHotLetterAndDisabledCommand) {
    // Plain letters reach buttons when the focused control does not take them.
    auto d = std::make_unique<Dialog>(Rect{20, 8, 60, 16}, "Frage");
    d->insert(std::make_unique<Button>(Rect{5, 5, 15, 7}, "~J~a", cmYes, true));
    d->insert(std::make_unique<Button>(Rect{20, 5, 30, 7}, "~N~ein", cmNo));
    input.type("n");
    EXPECT_EQ(executeDialog(std::move(d)), cmNo);
}

TEST_F(TuiTest, ScriptRunningOutCancelsTheModalDialog) {
    std::string value;
    input.type("abc");
    EXPECT_EQ(executeDialog(passwordDialog(0), value), cmCancel);
    EXPECT_EQ(value, "");
}

TEST_F(TuiTest, MessageBoxIsCentredWithTitleWrappedTextAndButton) {
    std::vector<std::string> rows;
    input.then([&] {
        for (int r = 9; r <= 17; ++r) rows.push_back(text(r, 21, 60));
    });
    input.type("\r");
    const Command answer = messageBox(
        "Datei \"XTK.OVL\" wurde nicht im ZEB-Verzeichnis gefunden", MessageKind::Error);
    EXPECT_EQ(answer, cmOK);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].substr(0, 3), utf8("\xc9"));                  // top-left corner at 21,9
    EXPECT_NE(rows[0].find(" Fehler "), std::string::npos);
    EXPECT_EQ(screen.Foreground(10, 62), os::kDarkGray);             // the shadow
    EXPECT_EQ(screen.Background(10, 62), os::kBlack);
    EXPECT_EQ(rows[2], utf8("\xba  Datei \"XTK.OVL\" wurde nicht im      \xba"));
    EXPECT_EQ(rows[3], utf8("\xba  ZEB-Verzeichnis gefunden            \xba"));
    EXPECT_NE(rows[6].find("OK"), std::string::npos);
    EXPECT_EQ(rows[8].substr(0, 3), utf8("\xc8"));                   // bottom row 17
}

TEST_F(TuiTest, DialogCommandsWorkWhileTheApplicationDisabledThem) {
    disableCommands(CommandSet::all());
    enableCommand(139);
    input.type("\r");
    EXPECT_EQ(messageBox("Kann X nicht \x94" "ffnen.", MessageKind::Error), cmOK);
    EXPECT_FALSE(commandEnabled(cmOK));  // the set is restored afterwards
    EXPECT_TRUE(commandEnabled(139));
}

TEST_F(TuiTest, ConfirmationAnswers) {
    const struct {
        const char* keys;
        Command answer;
    } cases[] = {{"\r", cmYes}, {"j", cmYes}, {"n", cmNo}, {"\x1b", cmCancel}, {"\t\r", cmNo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        input.type(c.keys);
        const Command a = messageBox("   Ist der Drucker bereit?", MessageKind::Confirmation);
        EXPECT_EQ(a, c.answer);
        EXPECT_EQ(isYes(a), c.answer == cmYes);
    }
}

TEST_F(TuiTest, ConfirmationShowsGermanButtonsAndKeepsLeadingBlanks) {
    std::string textRow, buttons;
    input.then([&] {
        textRow = text(11, 24, 58);
        buttons = text(15, 21, 60);
    });
    input.type("\r");
    messageBox("      L\x94sche gew\x84hlte Datei(en)", MessageKind::Confirmation);
    EXPECT_EQ(textRow, utf8("      L\x94sche gew\x84hlte Datei(en)    "));
    EXPECT_NE(buttons.find("Ja"), std::string::npos);
    EXPECT_NE(buttons.find("Nein"), std::string::npos);
}

TEST_F(TuiTest, FormattedMessageBox) {
    std::string row;
    input.then([&] { row = text(11, 24, 58); }).type("\r");
    messageBox(MessageKind::Information, " %-12s ist kein ZEB-Archiv", {"       A.TXT"});
    EXPECT_EQ(row, "        A.TXT ist kein ZEB-Archiv  ");
}

TEST_F(TuiTest, ThreeLineErrorBoxAtItsPlace) {
    std::vector<std::string> rows;
    input.then([&] {
        for (int r = 10; r <= 19; ++r) rows.push_back(text(r, 11, 70));
    });
    input.type("\r");
    messageBoxRect({10, 8, 70, 18},
                   "                Multiple volume archiv \r"
                   "        kann nur auf Disketten erstellt werden \r"
                   "          und Archiv darf nicht existieren",
                   MessageKind::Error);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].substr(0, 3), utf8("\xc9"));
    EXPECT_EQ(rows[2].substr(5, 39), "                Multiple volume archiv ");
    EXPECT_EQ(rows[3].substr(5, 47), "        kann nur auf Disketten erstellt werden ");
    EXPECT_EQ(rows[4].substr(5, 42), "          und Archiv darf nicht existieren");
    EXPECT_EQ(rows[9].substr(0, 3), utf8("\xc8"));
}

TEST_F(TuiTest, MessageBoxGrowsToHoldItsText) {
    std::string path = "C:\\";
    for (int i = 0; i < 6; ++i) path += "VERZEICH\\";
    path += "DATEI.TXT";  // 66 characters without a blank
    std::string many;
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
        EXPECT_EQ(messageBoxBounds({20, 7, 60, 16}, c.text), c.bounds);
        std::string shown;
        input.then([&] {
            const Rect b = c.bounds;
            for (int row = b.ay + 2; row < b.by - 3; ++row) {  // screen row = desktop row + 2
                std::string line = text(row + 2, b.ax + 4, b.bx - 2);
                line.erase(line.find_last_not_of(' ') + 1);
                if (!line.empty()) shown += (shown.empty() ? "" : " ") + line;
            }
            EXPECT_EQ(text(b.ay + 2, b.ax + 1, b.ax + 1), utf8("\xc9"));
            EXPECT_EQ(text(b.ay + 4, b.bx, b.bx), utf8("\xba"));  // the frame is whole
        });
        input.type("\r");
        messageBox(c.text, MessageKind::Error);
        std::string expected = c.text;
        expected.erase(expected.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, utf8(expected));
    }
}

TEST(WrapText, BreaksAtBlanksKeepsLeadingBlanksAndLineBreaks) {
    EXPECT_EQ(wrapText("  ab cd ef", 6), (std::vector<std::string>{"  ab", "cd ef"}));
    EXPECT_EQ(wrapText("a\rb\r\nc\nd", 10), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(wrapText("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_EQ(wrapText("abcd ", 4), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(wrapText("", 4), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace zeb::tui
