// option_commands_test.cpp — the Options menu by keys: preferences and the restart for a new
// column layout, sort order, password, file mask, and zeb.cnf written and read back.
#include "shell/option_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/testing/command_fixture.h"

namespace zeb {
namespace {

using namespace zeb::testing;

// Drives the Options commands through scripted input and checks the screen, runState and the files
// written. A test calls Start, queues commands, keys and checks on a ScriptedInput, and lets
// app->Run() play them in order, so a Then block sees the state at its place in the script. Where
// a test needs a second run of the shell, app.reset() ends the first before Start is called again.
class OptionCommands : public ShellCommandTest {
  protected:
    void SetUp() override {
        ShellCommandTest::SetUp();
        MakeDir("C:\\SUB");
        // Created out of name order, with different sizes but one common time stamp.
        MakeFile("C:\\BETA.TXT", 20, kStamp);
        MakeFile("C:\\ALPHA.DOC", 10, kStamp);
        MakeFile("C:\\GAMMA.TXT", 30, kStamp);
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const std::string& row : app->directoryWindow().Rows())
            names.push_back(rowFileName(row));
        return names;
    }
};

TEST_F(OptionCommands, PreferencesDialogAtItsPlaceWithTheRunState) {
    Start();
    tui::ScriptedInput script(*app);
    script.command(cmPreferences).Then([&] {
        // Desktop (10,4)-(70,20): the frame's top row is screen row 6, its left column 11.
        EXPECT_NE(screen.Text(6, 11, 70).find("Preferences"), std::string::npos) << screen.Dump();
        EXPECT_NE(screen.Text(8, 12, 40).find("Compression Method"), std::string::npos);
        // The dot marks method 3, the fourth button: cluster row 3 plus 3 is dialog row 6, and 4 +
        // 6 + 2 makes screen row 12.
        EXPECT_NE(screen.Text(12, 14, 40).find("(\u2022) Normal compression"), std::string::npos)
            << screen.Dump();
        EXPECT_NE(screen.Text(16, 14, 43).find("Delete after archiving"), std::string::npos);
        EXPECT_NE(screen.Text(17, 14, 43).find("[X] Query on overwrite"), std::string::npos);
        EXPECT_NE(screen.Text(8, 42, 65).find("Type of files"), std::string::npos);
        EXPECT_NE(screen.Text(9, 44, 63).find("Hidden/System"), std::string::npos);
        EXPECT_NE(screen.Text(11, 42, 65).find("Use two columns"), std::string::npos);
        EXPECT_NE(screen.Text(12, 44, 66).find("Directory window"), std::string::npos);
        EXPECT_NE(screen.Text(13, 44, 66).find("Archive window"), std::string::npos);
        EXPECT_NE(screen.Text(19, 26, 51).find("Ok"), std::string::npos);
        EXPECT_NE(screen.Text(19, 26, 51).find("Cancel"), std::string::npos);
    });
    // Leaves the dialog without storing anything.
    script.key(kEsc);
    app->Run();
}

TEST_F(OptionCommands, AnotherMethodNeedsNoRestartAndTravelsInTheNextRequest) {
    Start();
    tui::ScriptedInput script(*app);
    // Down moves the method from 3 to 4. The Alt keys flip one check box each: delete goes on,
    // query goes off, hidden/system goes on. Enter then acts as Ok.
    script.command(cmPreferences).key(kDown).Alt('d').Alt('q').Alt('h').Type("\r").Then([&] {
        EXPECT_FALSE(app->Quitting());
        EXPECT_EQ(runState.method, 4);
        EXPECT_TRUE(runState.deleteAfterArchiving);
        EXPECT_FALSE(runState.queryOnOverwrite);
        EXPECT_EQ(runState.showHiddenSystem, 1);
        EXPECT_EQ(runState.fileAttributes, 0x27);
    });
    // Opening the dialog again and leaving by Esc must keep the stored method.
    script.command(cmPreferences).key(kEsc).Then([&] { EXPECT_EQ(runState.method, 4); });
    script.key(Key(kKeyAltX));
    app->Run();
    const RequestHeader request = Request();
    EXPECT_EQ(request.command, "quit");
    // Method 4 travels as the letter 'm', followed by delete on and query off, as set in the
    // dialog.
    EXPECT_EQ(request.options, (RequestOptions{'m', true, false, false}));
    EXPECT_EQ(request.numbers.fileTypes, 1);
}

TEST_F(OptionCommands, ANewColumnLayoutRestartsTheShellInTwoColumns) {
    Start();
    tui::ScriptedInput script(*app);
    // Alt+Y flips the first column box, so the layout goes from 0 to 1 and Ok alone ends the
    // shell; no quit key is needed.
    script.command(cmPreferences).Alt('y').Type("\r");
    app->Run();
    // An ASSERT, because the request is worth reading only if the shell has ended.
    ASSERT_TRUE(app->Quitting());
    const RequestHeader request = Request();
    EXPECT_EQ(request.command, "reset");
    EXPECT_EQ(request.numbers.columnFlags, 1);
    app.reset();
    Start();  // as the launcher does after "reset"
    EXPECT_EQ(app->directoryWindow().List().Columns(), 2);
    EXPECT_EQ(screen.Text(4, 2, 77),
              " T Name     Ext     Size Attr   Date     T Name     Ext     Size Attr   Date");
}

TEST_F(OptionCommands, SortOrderRereadsTheWindowWithoutMarks) {
    Start();
    tui::ScriptedInput script(*app);
    // F9 marks the three files; the directory SUB is not counted.
    script.key(kF9).Then([&] { EXPECT_EQ(runState.selectedCount, 3); });
    script.command(cmSort).Then([&] {
        EXPECT_NE(screen.Text(7, 11, 70).find("Sort function"), std::string::npos) << screen.Dump();
        EXPECT_TRUE(Shows("Compession ratio"));
        EXPECT_TRUE(Shows("Sorting method"));
    });
    // Down moves the key from 0 to 1, Tab goes on to the second cluster, and Down there picks
    // descending.
    script.key(kDown).key(kTab).key(kDown).Type("\r").Then([&] {
        EXPECT_EQ(runState.sortKey, 1);
        EXPECT_EQ(runState.sortDescending, 1);
        // SUB stays ahead of the files in descending order too. By name and by size (30, 20, 10)
        // the files come out in the same order.
        EXPECT_EQ(Names(), (std::vector<std::string>{"SUB", "GAMMA.TXT", "BETA.TXT", "ALPHA.DOC"}));
        // The reread builds new rows, so the three marks and their count are gone.
        EXPECT_EQ(runState.selectedCount, 0);
        for (const std::string& row : app->directoryWindow().Rows()) EXPECT_FALSE(IsMarked(row));
    });
    app->Run();
}

TEST_F(OptionCommands, FileMaskInputs) {
    // The typed bytes end with \r for Ok. The first key replaces the old text of the field, and
    // \x7f deletes it whole. Refused cases list no names because none are compared.
    const struct {
        std::string_view typed;
        std::string_view mask;
        std::vector<std::string> names;
        bool refused;
    } cases[] = {
        {"*.txt\r", "*.txt", {"SUB", "BETA.TXT", "GAMMA.TXT"}, false},
        {" *.doc\r", "*.*", {"SUB", "BETA.TXT", "ALPHA.DOC", "GAMMA.TXT"}, false},
        {"\x7f\r", "", {"SUB"}, false},  // empty: no files at all
        {"sub\\*.*\r", "*.*", {}, true},
        {"c:*.*\r", "*.*", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Start();
        // Gives each case the same mask to start from, so a refused input can be seen to leave it
        // alone.
        runState.fileMask = "*.*";
        tui::ScriptedInput script(*app);
        script.command(cmFileMask).Then([&] {
            EXPECT_NE(screen.Text(10, 21, 60).find("Set Filemask"), std::string::npos)
                << screen.Dump();
        });
        script.bytes(c.typed);
        if (c.refused) {
            // The message box waits for an Enter of its own. \x81 is the u umlaut in the DOS code
            // page, and the escape ends there because 'l' is no hex digit.
            script.Then([&] { EXPECT_TRUE(ShowsMessage("Ung\x81ltige Dateimaske")); }).key(kEnter);
        }
        app->Run();
        EXPECT_EQ(runState.fileMask, c.mask);
        if (!c.refused) {
            // Both lists are sorted, so only the set of names counts here, not the order in the
            // window.
            std::vector<std::string> names = Names();
            std::vector<std::string> expected = c.names;
            std::sort(names.begin(), names.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names, expected);
        }
        app.reset();
    }
}

TEST_F(OptionCommands, PasswordDialogMasksAndABlankClears) {
    Start();
    tui::ScriptedInput script(*app);
    script.command(cmPassword).Then([&] {
        EXPECT_NE(screen.Text(10, 21, 60).find("Set Password"), std::string::npos) << screen.Dump();
        EXPECT_NE(screen.Text(12, 22, 40).find("Password"), std::string::npos);
    });
    // Thirteen characters are typed, but only the first twelve are stored, so the final x is lost.
    // The field must show stars and no part of the text.
    script.Type("geheimwort12x").Then([&] {
        EXPECT_NE(screen.Text(13, 23, 38).find("*****"), std::string::npos) << screen.Dump();
        EXPECT_EQ(screen.Text(13, 23, 38).find("geheim"), std::string::npos);
    });
    script.Type("\r").Then([&] { EXPECT_EQ(runState.password, "geheimwort12"); });
    // Esc keeps the password that was set before.
    script.command(cmPassword).key(kEsc).Then([&] {
        EXPECT_EQ(runState.password, "geheimwort12");
    });
    // A leading blank clears the password and the rest of the input is dropped, as with the file
    // mask.
    script.command(cmPassword).Type(" abc\r").Then([&] { EXPECT_EQ(runState.password, ""); });
    app->Run();
}

TEST_F(OptionCommands, SaveWritesTheFourRecordsWithoutThePasswordAndTheNextRunReadsThem) {
    Start();
    runState.method = 2;
    runState.deleteAfterArchiving = false;
    runState.queryOnOverwrite = true;
    runState.showHiddenSystem = 1;
    runState.sortKey = 5;
    runState.sortDescending = 1;
    runState.twoColumns = 2;
    runState.password = "secret";
    runState.fileMask = "*.TXT";
    tui::ScriptedInput script(*app);
    script.command(cmSaveSettings);
    app->Run();
    // The first record holds hidden/system, sort key, direction and columns, each five characters
    // wide. The second has 'l' for method 2 and 'q' for the query, with blanks where delete is
    // off. The third stays empty although a password is set, and the fourth is the mask.
    EXPECT_EQ(FileBytes("D:\\ZEB\\ZEB.CNF"),
              Records({"    1    5    1    2", "l   q", "", "*.TXT"}));
    app.reset();
    Start();  // no request file: the first start of a run
    EXPECT_EQ(runState.method, 2);
    EXPECT_FALSE(runState.deleteAfterArchiving);
    EXPECT_TRUE(runState.queryOnOverwrite);
    // Not a record of its own: it follows from the hidden/system value 1 that was read back.
    EXPECT_EQ(runState.fileAttributes, 0x27);
    EXPECT_EQ(runState.sortKey, 5);
    EXPECT_EQ(runState.sortDescending, 1);
    EXPECT_EQ(runState.twoColumns, 2);
    EXPECT_EQ(runState.password, "");
    EXPECT_EQ(runState.fileMask, "*.TXT");
}

TEST_F(OptionCommands, ASavedMaskAndPasswordShowOnTheDirectoryFrame) {
    // Utf8 brings the expected texts into the form in which the screen is compared.
    const std::string mask = Utf8(" Dateimaske: *.TXT "), password = Utf8(" Passwort gesetzt ");
    // Nothing in force: the bottom frame is plain.
    Start();
    EXPECT_EQ(screen.Text(24).find(mask), std::string::npos);
    EXPECT_EQ(screen.Text(24).find(password), std::string::npos);
    app.reset();

    // Written by hand with a password in the third record, which SaveSettings leaves empty; Start
    // takes it over all the same.
    MakeFileBytes("D:\\ZEB\\ZEB.CNF",
                  Records({"    0    0    0    0", "n   q", "geheim", "*.TXT"}));
    // The mask *.TXT hides this archive until the script changes the mask to *.ZEB, and only then
    // can it be focused.
    MakeFileBytes("C:\\ARC.ZEB", ArchiveBytes("", {Entry("ONE", "TXT", 10, 10)}));
    Start();
    EXPECT_NE(screen.Text(24).find(mask), std::string::npos) << screen.Dump();
    EXPECT_NE(screen.Text(24).find(password), std::string::npos) << screen.Dump();
    EXPECT_EQ(screen.Text(3, 2, 30).rfind("Path C:\\", 0), 0u);  // the path line stays
    tui::ScriptedInput script(*app);
    script.command(cmFileMask).Type("*.ZEB\r").Then([&] {
        EXPECT_NE(screen.Text(24).find(Utf8(" Dateimaske: *.ZEB ")), std::string::npos);
        Focus("ARC.ZEB");
    });
    // Ins on the focused archive opens it.
    script.key(kIns).Then([&] {  // still there in archive mode
        EXPECT_TRUE(app->ArchiveMode());
        EXPECT_NE(screen.Text(24).find(password), std::string::npos) << screen.Dump();
    });
    // End keeps the old text and puts the cursor behind it, where a typed character would have
    // replaced it. Six backspaces then remove the six letters of "geheim".
    script.command(cmPassword).key(kEnd);
    for (int i = 0; i < 6; ++i) script.key(tui::Key{8, tui::kScanBackspace});
    // An empty input clears the password as well, and the redraw in SetPassword takes the note off
    // the frame.
    script.key(kEnter).Then([&] {
        EXPECT_EQ(runState.password, "");
        EXPECT_EQ(screen.Text(24).find(password), std::string::npos) << screen.Dump();
    });
    app->Run();
}

}  // namespace
}  // namespace zeb
