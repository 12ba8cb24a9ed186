// file_dialog_test.cpp — file dialog, change-directory dialog, critical-error handler.
#include "shell/tui/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/drives.h"
#include "os/screen.h"
#include "shell/tui/critical_error.h"
#include "shell/tui/dialog.h"
#include "shell/tui/message_box.h"
#include "shell/tui/testing/tui_fixture.h"

namespace zeb::tui {
namespace {

using testing::TuiTest;

// Runs the file dialog, the change-directory dialog and the critical-error prompt against scripted
// keys and a fake DOS drive map. A test queues its whole script first and then makes the blocking
// call, which consumes the keys until the dialog ends. Callbacks queued with Then run between two
// keys, so they are the place to read the screen while a dialog or error box is still open. The
// checks then compare the returned value, the captured screen text and the current directory.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Maps drives C and D to two temporary directories, so DOS paths such as C:\SUB\X.ZEB resolve to
// real files created here.
class FileDialogTest : public TuiTest {
  protected:
    FileDialogTest()
        : c(os::testing::TempDir("fd_c")),
          d(os::testing::TempDir("fd_d")),
          drives{{'C', c}, {'D', d}} {
        // Two files match *.ZEB and C.TXT does not, which lets the tests tell a filtered listing
        // from a full one.
        Touch(c + "/A.ZEB");
        Touch(c + "/B.ZEB");
        Touch(c + "/C.TXT");
        std::filesystem::create_directories(c + "/SUB");
        Touch(c + "/SUB/X.ZEB");
        std::filesystem::create_directories(c + "/WORK/SUB1");
        std::filesystem::create_directories(c + "/WORK/SUB2");
        // The history lists outlive a dialog, so names entered in one test would otherwise show up
        // in the next.
        HistoryClear();
    }
    // Blocks until the queued input ends the dialog, so the script must be complete before the
    // call. History list 5 is the one the tests fill and inspect.
    std::optional<std::string> Ask() { return fileDialog("*.ZEB", "Archiv Name", "~N~ame", 5); }
    // Rows of the file list (two columns of 18 characters).
    std::string ListRow(int i) const { return Text(10 + i, 18, 35); }
    // Declared before drives because members are initialised in this order and drives reads both
    // paths.
    std::string c, d;
    os::testing::ScopedDrives drives;
};

// The typed name comes back in upper case with drive and directory, although no such file exists,
// and the wildcard's .ZEB is not added to it.
TEST_F(FileDialogTest, TypedNameComesBackAsAFullPath) {
    input.Type("new\r");
    EXPECT_EQ(Ask(), std::optional<std::string>("C:\\NEW"));
    // The history keeps the name as entered in the line, not the full path that the dialog
    // returns.
    EXPECT_EQ(HistoryItems(5), (std::vector<std::string>{"NEW"}));
    EXPECT_EQ(os::CurrentDirectory(), "C:\\");
}

// C.TXT is filtered out, the directories follow the files with a trailing backslash, and the root
// has no "..\" row.
TEST_F(FileDialogTest, ListsMatchingFilesThenSubdirectories) {
    std::vector<std::string> rows;
    std::string title, info;
    // The rows are copied while the dialog is open; the Esc queued after this closes it before
    // Ask() returns.
    input.Then([&] {
        for (int i = 0; i < 4; ++i) rows.push_back(ListRow(i));
        title = Text(4, 14, 67);
        info = Text(21, 17, 40);
    });
    input.key(27, kScanEsc);
    EXPECT_EQ(Ask(), std::nullopt);
    EXPECT_EQ(rows[0].substr(0, 5), "A.ZEB");
    EXPECT_EQ(rows[1].substr(0, 5), "B.ZEB");
    EXPECT_EQ(rows[2].substr(0, 4), "SUB\\");
    EXPECT_EQ(rows[3].substr(0, 5), "WORK\\");
    EXPECT_NE(title.find(" Archiv Name "), std::string::npos);
    EXPECT_EQ(info.substr(0, 8), "C:\\*.ZEB");
}

TEST_F(FileDialogTest, ChoosingADirectoryEntersItAndAFileEndsTheDialog) {
    std::string afterEnter;
    // Tab reaches the list on A.ZEB, two Downs pass B.ZEB and stop on SUB\, and Enter lists that
    // directory instead of ending the dialog. The second Tab goes to the list again, where Space
    // takes X.ZEB.
    input.key(9, kScanTab)
        .key(0, kScanDown)
        .key(0, kScanDown)
        .Type("\r")
        .Then([&] { afterEnter = ListRow(0); })
        .key(9, kScanTab)
        .Type(" ");
    EXPECT_EQ(Ask(), std::optional<std::string>("C:\\SUB\\X.ZEB"));
    EXPECT_EQ(afterEnter.substr(0, 5), "X.ZEB");
}

TEST_F(FileDialogTest, EnterOnTheListTakesTheFocusedFile) {
    input.key(9, kScanTab).Type("\r");
    EXPECT_EQ(Ask(), std::optional<std::string>("C:\\A.ZEB"));
}

TEST_F(FileDialogTest, WildcardAndParentAndDrive) {
    // The first Enter only relists with the new wildcard; the second one ends the dialog with a
    // name.
    input.Type("*.txt\r").Type("c.txt\r");
    EXPECT_EQ(Ask(), std::optional<std::string>("C:\\C.TXT"));
    input.Type("sub\\\r").Type("..\\\r").Type("d:\r").Type("neu.zeb\r");
    EXPECT_EQ(Ask(), std::optional<std::string>("D:\\NEU.ZEB"));
}

TEST_F(FileDialogTest, InvalidNamesAreRefusedWithAnErrorBox) {
    std::string box;
    // The base name has 11 characters where a DOS name allows 8. The first Enter raises the error
    // box, the next one closes it, and Esc then cancels the dialog, which has stayed open.
    input.Type("toolongname.txt\r")
        .Then([&] { box = Text(11, 24, 45); })
        .Type("\r")
        .key(27, kScanEsc);
    EXPECT_EQ(Ask(), std::nullopt);
    EXPECT_EQ(box, Utf8("Ung\x81ltiger Dateiname. "));
    input.Type("q:\\x\r").Type("\r").key(27, kScanEsc);  // unmapped drive
    EXPECT_EQ(Ask(), std::nullopt);
}

TEST_F(FileDialogTest, HistoryListFillsTheInputLine) {
    HistoryAdd(5, "OLD.ZEB");
    HistoryAdd(5, "OTHER.ZEB");
    // The first Down opens the history list on OTHER.ZEB, the second moves to OLD.ZEB. One Enter
    // copies it to the input line, the other is OK.
    input.key(0, kScanDown).key(0, kScanDown).Type("\r").Type("\r");  // second newest
    EXPECT_EQ(Ask(), std::optional<std::string>("C:\\OLD.ZEB"));
}

// ---- change directory ----

TEST_F(FileDialogTest, ChangeDirectoryShowsItsTextsAndChangesOnOk) {
    std::string screenText;
    input.Then([&] {
        for (int r = 1; r <= 25; ++r) screenText += Text(r) + "\n";
    });
    input.Type("work\r");
    EXPECT_TRUE(changeDirDialog());
    EXPECT_EQ(os::CurrentDirectory(), "C:\\WORK");
    // Labels are looked up without their ~ marks and with the umlaut in UTF-8. The literal is
    // split because the c of "ck" is a hex digit and would be read as part of the escape.
    for (const char* s :
         {"Verzeichnis wechseln", "Verzeichnisname", "Verzeichnis-Baum", "OK", "Wechseln",
          "Zur\xc3\xbc"
          "ck",
          "Hilfe"}) {
        EXPECT_NE(screenText.find(s), std::string::npos) << s;
    }
}

TEST_F(FileDialogTest, ChangeDirectoryTreeAndChdirWithoutChanging) {
    std::vector<std::string> tree;
    input.Type("work").Alt('w').Then([&] {
        for (int i = 0; i < 5; ++i) tree.push_back(Text(10 + i, 19, 30));
    });
    input.Alt('z').key(27, kScanEsc);
    EXPECT_FALSE(changeDirDialog());
    EXPECT_EQ(os::CurrentDirectory(), "C:\\");
    // Stops the test here if the callback did not run, since the lines below index into the
    // vector.
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0], "C:\\         ");
    // SUB is a sibling of WORK but is not shown, because above the shown directory the tree holds
    // only the path to it. The last subdirectory gets the corner character, earlier ones the tee.
    EXPECT_EQ(tree[1], Utf8("\xc0\xc4\xc2WORK     "));
    EXPECT_EQ(tree[2], Utf8("  \xc3\xc4\xc4SUB1   "));
    EXPECT_EQ(tree[3], Utf8("  \xc0\xc4\xc4SUB2   "));
}

TEST_F(FileDialogTest, ChangeDirectoryRefusesAMissingDirectoryAndChangesDrives) {
    std::string box;
    // Enter on the missing directory opens the error box, the second Enter closes it and Esc
    // leaves the dialog, hence the false result.
    input.Type("nope\r").Then([&] { box = Text(11, 24, 46); }).Type("\r").key(27, kScanEsc);
    EXPECT_FALSE(changeDirDialog());
    EXPECT_EQ(box, Utf8("Ung\x81ltiges Verzeichnis "));
    input.Type("d:\\\r");
    EXPECT_TRUE(changeDirDialog());
    EXPECT_EQ(os::CurrentDrive(), os::kDriveD);
}

TEST_F(FileDialogTest, ChangeDirectoryTreeRowChosenBySpace) {
    // Tab to the tree (on the root row; SUB and WORK below it), Down twice to WORK, Space
    // shows it, then OK.
    input.key(9, kScanTab).key(0, kScanDown).key(0, kScanDown).Type(" ").Type("\r");
    EXPECT_TRUE(changeDirDialog());
    EXPECT_EQ(os::CurrentDirectory(), "C:\\WORK");
}

// ---- critical errors ----

TEST_F(TuiTest, CriticalErrorAsksOnTheBottomRowAndRestoresIt) {
    CriticalErrorTexts t;
    t.notReady = "Laufwerk nicht bereit";
    t.question = " (W)eiter (A)bbruch";
    InstallCriticalErrorHandler(t);
    // Samples one cell per row in column 40, which the 41-character question on row 25 also
    // covers.
    const auto attrs = [&] {
        std::vector<int> a;
        for (int row = 1; row <= 25; ++row) a.push_back(Attr(row, 40));
        return a;
    };
    // Asked while a message box waits for its OK.
    std::string before, after, during;
    std::vector<int> attrsBefore, attrsDuring, attrsAfter;
    int cursorColumn = 0, cursorRow = 0;
    bool cursorShown = false;
    os::CriticalAnswer answer = os::CriticalAnswer::Fail;
    // The handler is called inside the first callback and reads from the same script. It therefore
    // consumes the second callback, the first Enter and the w, and only the last Enter reaches the
    // message box.
    input
        .Then([&] {
            before = screen.Dump();
            attrsBefore = attrs();
            answer = os::GetCriticalErrorHandler()(os::kCritDriveNotReady);
            after = screen.Dump();
            attrsAfter = attrs();
        })
        .Then([&] {
            during = Text(25, 1, 41);
            attrsDuring = attrs();
            cursorColumn = os::WhereX();
            cursorRow = os::WhereY();
            cursorShown = os::CursorVisible();
        })
        .Type("\r")  // not an answer: the question keeps waiting
        .Type("w")
        .Type("\r");
    EXPECT_EQ(MessageBox("Kann X nicht \x94"
                         "ffnen.",
                         MessageKind::Error),
              cmOK);
    EXPECT_EQ(answer, os::CriticalAnswer::Retry);
    EXPECT_EQ(during, " Laufwerk nicht bereit (W)eiter (A)bbruch");
    // Rows 1 to 24 turn dark grey on black, while row 25 is white on red.
    std::vector<int> dimmed(24, 0x08);  // only the question stands out
    dimmed.push_back(0x4F);
    EXPECT_EQ(attrsDuring, dimmed);
    EXPECT_TRUE(cursorShown);  // and the cursor waits behind it
    // The question fills columns 1 to 41, so the cursor stands one cell after it.
    EXPECT_EQ(cursorColumn, 42);
    EXPECT_EQ(cursorRow, 25);
    EXPECT_EQ(after, before);  // the screen underneath comes back as it was
    EXPECT_EQ(attrsAfter, attrsBefore);
    EXPECT_NE(before.find("Kann X nicht"), std::string::npos);

    // The x is passed over and Esc answers Fail; the second call finds the script used up and
    // gives Fail as well.
    input.Type("x").key(27, kScanEsc);
    EXPECT_EQ(AskCriticalError(os::kCritWriteProtected), os::CriticalAnswer::Fail);
    EXPECT_EQ(AskCriticalError(os::kCritReadFault), os::CriticalAnswer::Fail);  // input ended
    // The handler is registered outside the fixture and would stay in place for later tests.
    os::SetCriticalErrorHandler(nullptr);
}

}  // namespace
}  // namespace zeb::tui
