// shell_app_test.cpp — the shell driven by keys in process: windows on the screen, archive mode,
// marks, messages, menus and status line, viewer mode, the run state across an engine run.
#include "shell/shell_app.h"

#include <gtest/gtest.h>

#include "engine/request_file.h"
#include "os/codepage.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/testing/testing.h"
#include "shell/command_table.h"
#include "shell/listing.h"
#include "shell/run_state.h"
#include "shell/testing/shell_fixtures.h"
#include "shell/tui/scripted_input.h"
#include "support/exchange_files.h"

namespace zeb {
namespace {

using testing::ArchiveBytes;
using testing::MakeDir;
using testing::MakeFile;
using testing::MakeFileBytes;
using testing::TestEntry;

using testing::Entry;
using testing::kStamp;

// EXPECT is used because a googletest ASSERT returns without a value and cannot stand in a
// function that has a result. If the open fails, the test is marked as failed and goes on. The
// marks test needs this for archives, whose length comes from ArchiveBytes and is not written down
// anywhere.
int32_t FileSize(std::string_view path) {
    os::File file;
    uint32_t size = 0;
    EXPECT_EQ(os::Open(file, path, os::Access::Read), 0);
    EXPECT_EQ(os::Size(file, size), 0);
    return static_cast<int32_t>(size);
}

// Expected texts are written with code page 437 bytes, while the screen is read back as UTF-8.
// "Gew\x84hlte" becomes "Gewählte" here before the two are compared.
std::string Utf8(std::string_view cp437) { return os::Cp437ToUtf8(cp437); }

// Keys as the keyboard delivers them.
constexpr tui::Key kIns{0, 0x52}, kShiftIns{0, 0x52, true}, kDown{0, 0x50}, kSpace{' ', 0x39},
    kEnter{13, 0x1C}, kEsc{27, 0x01}, kF10{0, 0x44}, kRight{0, 0x4D}, kF9{0, 0x43}, kAltF9{0, 0x70},
    kShiftF5{0, 0x58}, kCtrlF9{0, 0x66}, kGrayPlus{'+', 0x4E}, kGrayMinus{'-', 0x4A},
    kAltX{0, 0x2D};

// Holds one shell driven in process. A test calls Start, builds a ScriptedInput on the app, queues
// keys with checks between them and calls Run, which plays the queue and comes back when it is
// used up or the shell quits. Queued steps take effect only while something reads input, either
// Run or a message box that opens before it. What StartShell reads, a request file or zeb.cnf,
// must be on the drives before Start.
class ShellUi : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir("D:\\ZEB");
        MakeDir("C:\\SUB");
        // README.TXT and NOTES.DOC carry kStamp, which DateDialogs expects to lie in 1996. The
        // files made from bytes get the time of the test run, and that test tells the two kinds
        // apart.
        MakeFile("C:\\README.TXT", 1234, kStamp, 0x20);
        MakeFile("C:\\NOTES.DOC", 66, kStamp, 0x20);
        // The original sizes add up to 1000 + 50 + 10 = 1060 and the packed ones to 412 + 50 + 5 =
        // 467, the totals the archive window has to show.
        MakeFileBytes("C:\\ARC.ZEB",
                      ArchiveBytes("", {Entry("ONE", "TXT", 1000, 412), Entry("TWO", "", 50, 50),
                                        Entry("THREE", "BIN", 10, 5)}));
        MakeFileBytes("C:\\PLAIN.ZEB", "this is no archive");
        // The third argument is the version in the header. With 0x23 the shell refuses the file
        // and names 2.3 in its message.
        MakeFileBytes("C:\\NEW.ZEB", ArchiveBytes("", {}, 0x23));
    }

    // The new app is built before the assignment destroys the old one. Tests that start the shell
    // in a loop therefore reset app first, so that two shells never exist side by side.
    void Start() {
        app = std::make_unique<ShellApp>();
        StartShell(*app, args);
        // Paints the windows at once, so a test can compare the screen without running the event
        // loop.
        app->Redraw();
    }
    // Searches the rows the directory window holds at this moment. They are empty in archive mode,
    // so the index has to be taken before Ins or after the window has come back.
    int RowIndex(std::string_view name) {
        auto& rows = app->directoryWindow().Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rowFileName(rows[i]) == name) return static_cast<int>(i);
        }
        return -1;
    }
    // Keys that move the directory focus to a row.
    void FocusRow(tui::ScriptedInput& script, std::string_view name) {
        // The ASSERT leaves only this helper, not the test that called it; the test then goes on
        // without the focus having moved.
        const int target = RowIndex(name);
        ASSERT_GE(target, 0) << name;
        // The distance is worked out while queueing, from the row focused now: from row 0 to row 3
        // it queues three Down keys. It only goes down; for a row above the focus nothing is
        // queued.
        for (int i = app->directoryWindow().List().FocusedRow(); i < target; ++i) script.key(kDown);
    }
    // Screen rows and columns count from 1 and the last column is included, so Text(3, 1, 9) gives
    // nine characters.
    std::string Row(int row) { return screen.Text(row); }
    bool ScreenHas(std::string_view utf8) { return screen.Dump().find(utf8) != std::string::npos; }
    // Reads back only the header of the request the shell wrote on its way out. The file is opened
    // in the work directory D:\, not in the program directory.
    RequestHeader Request() {
        os::File file;
        RequestHeader header;
        EXPECT_EQ(os::Open(file, "D:\\RQSTFZEB.&&&", os::Access::Read), 0);
        EXPECT_EQ(ReadRequestHeader(file, header), 0);
        os::Close(file);
        return header;
    }
    // Plays the part of an earlier run: StartShell takes its state from this file when it exists.
    // It has to be called before the shell is started.
    void WriteRequest(const RequestHeader& header) {
        os::File file;
        ASSERT_EQ(CreateRecordFile(file, "D:\\rqstfZEB.&&&"), 0);
        ASSERT_EQ(WriteRequestHeader(file, header), 0);
        ASSERT_EQ(os::Close(file), 0);
    }

    // Each drive letter is mapped to a temporary directory of its own. Drive A also gets a size
    // limit, which makes it the floppy of these tests.
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("ui-c")},
                                     {'D', os::testing::TempDir("ui-d")},
                                     {'A', os::testing::TempDir("ui-a"), 1457664}};
    os::testing::HeadlessScreen screen;
    ShellArguments args{"C:\\", "D:\\", "D:\\ZEB\\"};
    // Declared last and so destroyed first, while the screen and the drives it works on still
    // exist.
    std::unique_ptr<ShellApp> app;
};

TEST_F(ShellUi, DirectoryWindowShowsPathHeaderRowsCounterAndStatusLine) {
    Start();
    EXPECT_NE(Row(2).find("Inhaltsverzeichnis"), std::string::npos);
    EXPECT_EQ(screen.Text(3, 1, 9), "\u2551Path C:\\");
    EXPECT_EQ(screen.Text(4, 2, 48), " T Name     Ext     Size Attr   Date     Time  ");
    const auto& rows = app->directoryWindow().Rows();
    // An ASSERT, because a wrong count would make the row by row comparison below meaningless.
    ASSERT_EQ(rows.size(), 6u);
    // Rows are drawn from screen row 5 and column 3 on. The end column is 2 plus the length, so a
    // row of 40 characters is read from columns 3 to 42.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(screen.Text(5 + static_cast<int>(i), 3, 2 + static_cast<int>(rows[i].size())),
                  rows[i]);
    EXPECT_EQ(
        screen.Text(23, 2, 72),
        Utf8("              Gew\x84hlte Datei: 0               Gew\x84hlte Datei: 0        "));
    // The keys are looked up one by one, which leaves the spacing between them free.
    const std::string status = Row(25);
    for (const char* key :
         {"F1 Hilfe", "Alt+X Exit", "F10 Men\u00fc", "Ins Zeige Archiv", "Shift+Ins Archiv zu"})
        EXPECT_NE(status.find(key), std::string::npos) << key;
}

// Goes into the archive, back and in again. The second Ins works without moving the focus, which
// shows that leaving the archive put it back on ARC.ZEB.
TEST_F(ShellUi, InsOpensTheArchiveAndShiftInsComesBackToItsRow) {
    Start();
    tui::ScriptedInput script(*app);
    FocusRow(script, "ARC.ZEB");
    // The checks run inside Run, after the key before them was handled. An ASSERT in such a step
    // ends the step only, and the keys behind it are still played.
    script.key(kIns).Then([&] {
        ASSERT_TRUE(app->ArchiveMode());
        EXPECT_NE(Row(3).find("Archivinhalt"), std::string::npos);
        EXPECT_EQ(screen.Text(4, 3, 20), "Archiv C:\\ARC.ZEB ");
        const auto& rows = app->archiveWindow()->Rows();
        ASSERT_EQ(rows.size(), 3u);
        // Columns 4 to 76 show 73 characters, so the row is cut to that length before comparing.
        EXPECT_EQ(screen.Text(6, 4, 76), rows[0].substr(0, 73));
        // The ratio is packed size by original size: 467 / 1060 = 0.441.
        EXPECT_EQ(screen.Text(22, 3, 76),
                  " Total:     3 file(s)  Size: 1060       Compessed: 467        Ratio: 0.441");
        // The directory window gives up its rows while the archive is open. They are read again on
        // the way back, so the row has to be found anew by its name.
        EXPECT_TRUE(app->directoryWindow().Rows().empty());
        // Opening and closing exclude each other: in either mode the command that leads into it is
        // disabled.
        EXPECT_FALSE(tui::CommandEnabled(cmOpenArchive));
        EXPECT_TRUE(tui::CommandEnabled(cmCloseArchive));
    });
    script.key(kShiftIns).Then([&] {
        EXPECT_FALSE(app->ArchiveMode());
        EXPECT_EQ(app->directoryWindow().List().FocusedRow(), RowIndex("ARC.ZEB"));
        EXPECT_TRUE(tui::CommandEnabled(cmOpenArchive));
        EXPECT_FALSE(tui::CommandEnabled(cmCloseArchive));
    });
    script.key(kIns).Then([&] { EXPECT_TRUE(app->ArchiveMode()); });
    app->Run();
}

TEST_F(ShellUi, MarksAndCountersInBothWindows) {
    Start();
    tui::ScriptedInput script(*app);
    FocusRow(script, "README.TXT");
    script.key(kSpace).Then([&] {
        // The counters in runState and the line on the screen are checked together, as the marks
        // have to reach both.
        EXPECT_EQ(runState.selectedCount, 1);
        EXPECT_EQ(runState.selectedBytes, 1234);
        EXPECT_NE(Row(23).find(Utf8("Gew\x84hlte Datei: 1 ")), std::string::npos);
        EXPECT_NE(Row(23).find("1234"), std::string::npos);
        EXPECT_EQ(screen.Text(5 + RowIndex("README.TXT"), 3, 3), "\u2666");
    });
    script.key(kF9).Then([&] {
        EXPECT_EQ(runState.selectedCount, 5);  // every file, the directory not
        // Sums the five files. Only the two sizes set by MakeFile are known in advance; the
        // archives are measured on the drive.
        EXPECT_EQ(runState.selectedBytes, 1234 + 66 + FileSize("C:\\ARC.ZEB") +
                                              FileSize("C:\\PLAIN.ZEB") + FileSize("C:\\NEW.ZEB"));
    });
    script.key(kAltF9).Then([&] { EXPECT_EQ(runState.selectedCount, 0); });
    app->Run();
}

TEST_F(ShellUi, AltXInArchiveModeWritesQuitWithTheOpenLetter) {
    Start();
    tui::ScriptedInput script(*app);
    // Taken now, because the directory rows are gone once Ins has opened the archive.
    const int archiveRow = RowIndex("ARC.ZEB");
    FocusRow(script, "ARC.ZEB");
    script.key(kIns).key(kDown).key(kDown).key(kAltX);
    app->Run();
    EXPECT_TRUE(app->Quitting());
    const RequestHeader request = Request();
    EXPECT_EQ(request.command, "quit");
    EXPECT_EQ(request.archivePath, "C:\\ARC.ZEB");
    EXPECT_EQ(request.targetDirectory, "C:\\");
    EXPECT_TRUE(request.options.archiveWindowOpen);
    EXPECT_EQ(request.numbers.archiveLine, 2);
    EXPECT_EQ(request.numbers.directoryLine, archiveRow);
    // These are the defaults, since the test made neither a request file nor zeb.cnf.
    EXPECT_EQ(request.fileMask, "*.*");
    EXPECT_TRUE(request.options.askBeforeOverwrite);
    EXPECT_EQ(request.options.methodLetter, 'n');
}

TEST_F(ShellUi, AltXInDirectoryModeSavesTheFocusedRowAndNoLetter) {
    Start();
    tui::ScriptedInput script(*app);
    script.key(kDown).key(kAltX);
    app->Run();
    const RequestHeader request = Request();
    EXPECT_EQ(request.command, "quit");
    EXPECT_FALSE(request.options.archiveWindowOpen);
    // Without an archive window the archive line is saved as 0, while the directory line follows
    // the one Down key.
    EXPECT_EQ(request.numbers.archiveLine, 0);
    EXPECT_EQ(request.numbers.directoryLine, 1);
}

TEST_F(ShellUi, RestartAfterAnEngineRunReopensTheArchiveWindow) {
    // For the case that stays in directory mode focusedRow is not looked at; the saved directory
    // row is checked instead.
    const struct {
        std::string_view archive;
        int32_t savedRow, focusedRow;
        bool archiveMode;
    } cases[] = {
        {"C:\\ARC.ZEB", 2, 2, true},
        {"C:\\ARC.ZEB", 7, 0, true},   // a row past the end becomes row 0
        {"A:\\ARC.ZEB", 1, 0, false},  // floppies are never reopened
    };
    // A valid archive with two entries, so that row 1 exists and the drive alone is the reason for
    // not reopening it.
    MakeFileBytes("A:\\ARC.ZEB", ArchiveBytes("", {Entry("X", "", 1, 1), Entry("Y", "", 1, 1)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        RequestHeader saved;
        saved.command = "add";
        saved.archivePath = std::string(c.archive);
        saved.options.archiveWindowOpen = true;
        saved.numbers.archiveLine = c.savedRow;
        saved.numbers.directoryLine = 3;
        saved.numbers.sortOrder = 1;
        // Written anew for each case and before Start, which would otherwise take up the state of
        // the case before.
        WriteRequest(saved);
        Start();
        EXPECT_EQ(app->ArchiveMode(), c.archiveMode);
        EXPECT_EQ(runState.sortKey, 1);
        if (c.archiveMode) {
            EXPECT_EQ(app->archiveWindow()->List().FocusedRow(), c.focusedRow);
            // In archive mode the directory list is empty, so the saved row 3 waits in runState.
            // In the other mode it is already the focused row.
            EXPECT_EQ(runState.directoryFocus, 3);
        } else {
            EXPECT_EQ(app->directoryWindow().List().FocusedRow(), 3);
        }
        app.reset();
    }
}

TEST_F(ShellUi, RestartOnAnArchiveReplacedByANonArchive) {
    RequestHeader saved;
    saved.command = "add";
    saved.archivePath = "C:\\PLAIN.ZEB";
    saved.options.archiveWindowOpen = true;
    WriteRequest(saved);
    app = std::make_unique<ShellApp>();
    // The message box opens inside StartShell. The script has to exist by then to answer it with
    // Enter, which is why this test builds the app itself and does not use Start.
    tui::ScriptedInput script(*app);
    // The text differs from the one after Ins: "ZEB Archiv" without the hyphen, and the name
    // starts one column further left. The caller of the header check passes the text, so the two
    // must not be merged.
    script.Then([&] { EXPECT_TRUE(ScreenHas("   PLAIN.ZEB ist kein ZEB Archiv")); }).key(kEnter);
    StartShell(*app, args);
    EXPECT_FALSE(app->ArchiveMode());
    EXPECT_TRUE(tui::CommandEnabled(cmOpenArchive));
}

TEST_F(ShellUi, ARemovedArchiveAtRestartLeavesDirectoryMode) {
    RequestHeader saved;
    saved.command = "add";
    saved.archivePath = "C:\\GONE.ZEB";
    saved.options.archiveWindowOpen = true;
    WriteRequest(saved);
    app = std::make_unique<ShellApp>();
    tui::ScriptedInput script(*app);
    script.Then([&] { EXPECT_TRUE(ScreenHas("IO Error Datei nicht gefunden")); }).key(kEnter);
    StartShell(*app, args);
    EXPECT_FALSE(app->ArchiveMode());
    // The failed open also forgets the name, so the shell does not carry a missing archive along.
    EXPECT_EQ(runState.archiveName, "");
}

TEST_F(ShellUi, FirstStartTakesTheSettingsFile) {
    os::File cnf;
    ASSERT_EQ(os::Create(cnf, "D:\\ZEB\\zeb.cnf"), 0);
    // Written in the order in which the shell reads them. "m" turns into method 4, "d" into
    // deleting after archiving, and the last record is the file mask.
    for (std::string_view r : {"    0    1    1    1", "m d q", "", "*.TXT"})
        WriteTextRecord(cnf, r);
    os::Close(cnf);
    Start();
    EXPECT_EQ(runState.method, 4);
    EXPECT_TRUE(runState.deleteAfterArchiving);
    EXPECT_EQ(runState.fileMask, "*.TXT");
    // With two columns of rows the heading is repeated, and the Time part is dropped to make room.
    EXPECT_EQ(app->directoryWindow().List().Columns(), 2);
    EXPECT_EQ(screen.Text(4, 2, 77),
              " T Name     Ext     Size Attr   Date     T Name     Ext     Size Attr   Date");
    std::vector<std::string> names;
    for (const std::string& row : app->directoryWindow().Rows()) names.push_back(rowFileName(row));
    // The mask holds back files only. SUB stays in the list although it does not match *.TXT.
    EXPECT_EQ(names, (std::vector<std::string>{"SUB", "README.TXT"}));  // by name, descending
}

TEST_F(ShellUi, MessagesOfOpeningWhatIsNoArchive) {
    Start();
    // Names are set right-aligned in 13 places: "SUB" gets ten blanks before it, "README.TXT"
    // three. The directory has the text without the hyphen, the files the one with it.
    const struct {
        std::string_view row, text;
        bool clearsName;
    } cases[] = {
        {"SUB", "          SUB ist kein ZEB Archiv", false},
        {"PLAIN.ZEB", "    PLAIN.ZEB ist kein ZEB-Archiv", false},
        {"README.TXT", "   README.TXT ist kein ZEB-Archiv", false},
        {"NEW.ZEB", " ZEB 2.3 oder h\u00f6her wird ben\u00f6tigt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        tui::ScriptedInput script(*app);
        // The focus is set directly, as it still stands where the case before left it and FocusRow
        // of this fixture moves down only.
        app->directoryWindow().List().FocusRow(RowIndex(c.row));
        // A marker that shows whether the refusal touched the name. Only the newer version clears
        // it; the other refusals leave it as it was.
        runState.archiveName = "C:\\BEFORE.ZEB";
        script.key(kIns).Then([&] { EXPECT_TRUE(ScreenHas(c.text)) << screen.Dump(); }).key(kEnter);
        app->Run();
        EXPECT_FALSE(app->ArchiveMode());
        EXPECT_EQ(runState.archiveName.empty(), c.clearsName);
    }
}

TEST_F(ShellUi, ADamagedArchiveLeavesTheWindowOpenAndEmpty) {
    std::string bytes = ArchiveBytes("", {Entry("A", "", 10, 5), Entry("B", "", 10, 5)});
    // Two bytes less at the end leave the header good. The archive window is opened first, and the
    // damage shows up while the entries are being listed.
    MakeFileBytes("C:\\BAD.ZEB", bytes.substr(0, bytes.size() - 2));
    Start();
    tui::ScriptedInput script(*app);
    FocusRow(script, "BAD.ZEB");
    script.key(kIns)
        .Then([&] { EXPECT_TRUE(ScreenHas("      BAD.ZEB ist zerst\u00f6rt")); })
        .key(kEnter)
        .Then([&] {
            // The window stays without rows and the file is already closed; Shift+Ins still has to
            // lead back from this state.
            ASSERT_TRUE(app->ArchiveMode());
            EXPECT_TRUE(app->archiveWindow()->Rows().empty());
            EXPECT_FALSE(app->ArchiveFile().IsOpen());
        })
        .key(kShiftIns)
        .Then([&] { EXPECT_FALSE(app->ArchiveMode()); });
    app->Run();
}

TEST_F(ShellUi, DirectoryMoves) {
    MakeDir("C:\\GAMES");
    MakeDir("C:\\GAMES\\ALPHA");
    MakeDir("C:\\GAMES\\DOOM");
    MakeDir("C:\\GAMES\\ZORK");
    MakeFile("C:\\GAMES\\DOOM\\DOOM.EXE", 10, kStamp);
    // The directory window starts in the current directory. It shows C:\GAMES\DOOM although the
    // start directory in args is C:\.
    ASSERT_EQ(os::ChangeDirectory("C:\\GAMES\\DOOM"), 0);
    Start();
    EXPECT_EQ(app->directoryWindow().Directory(), "C:\\GAMES\\DOOM");
    tui::ScriptedInput script(*app);
    // Gray + enters the focused directory and is refused on a file. Gray - goes up one level and
    // is refused in the root.
    script.key(kGrayPlus)
        .Then([&] { EXPECT_TRUE(ScreenHas("     DOOM.EXE ist kein Verzeichnis")); })
        .key(kEnter)
        .key(kGrayMinus)
        .Then([&] {
            EXPECT_EQ(app->directoryWindow().Directory(), "C:\\GAMES");
            const auto& rows = app->directoryWindow().Rows();
            // Going up puts the focus on the directory just left. DOOM lies between ALPHA and
            // ZORK, so neither the first nor the last row would pass by chance.
            EXPECT_EQ(rowFileName(rows[app->directoryWindow().List().FocusedRow()]), "DOOM");
            EXPECT_EQ(screen.Text(3, 2, 10), "Path C:\\G");
        })
        .key(kGrayMinus)
        .key(kGrayMinus)
        .Then([&] {
            EXPECT_EQ(app->directoryWindow().Directory(), "C:\\");
            EXPECT_TRUE(ScreenHas("  Du bist im Unterverzeichnis"));
        })
        .key(kEnter)
        .Then([&] { app->directoryWindow().List().FocusRow(RowIndex("GAMES")); })
        .key(kGrayPlus)
        .Then([&] {
            EXPECT_EQ(app->directoryWindow().Directory(), "C:\\GAMES");
            // Going down starts at row 0; the row of the directory above is not kept.
            EXPECT_EQ(app->directoryWindow().List().FocusedRow(), 0);
        });
    app->Run();
}

TEST_F(ShellUi, WildcardDialogMarksMatchingRows) {
    Start();
    tui::ScriptedInput script(*app);
    script.key(kCtrlF9)
        .Then([&] {
            EXPECT_TRUE(ScreenHas("Select per willcards"));
            EXPECT_TRUE(ScreenHas("Willcards"));
        })
        .Type("*.zeb\r")
        .Then([&] {
            // The lower case pattern matches the upper case names of ARC, PLAIN and NEW. Only the
            // name counts: PLAIN.ZEB is marked although it is no archive.
            EXPECT_EQ(runState.selectedCount, 3);
            for (const std::string& row : app->directoryWindow().Rows())
                EXPECT_EQ(IsMarked(row), rowFileName(row).ends_with(".ZEB")) << row;
        })
        .key(kCtrlF9)
        .Type("*.*")
        .key(kEsc)
        .Then([&] { EXPECT_EQ(runState.selectedCount, 3); });  // cancelled: nothing changed
    app->Run();
}

TEST_F(ShellUi, ArchiveWindowSkipsLockedRowsForAllFiles) {
    MakeFileBytes("C:\\VOL.ZEB",
                  ArchiveBytes("", {Entry("PART", "", 100, 30, EntryFlags::kContinuesPrevious),
                                    Entry("WHOLE", "", 100, 30)}));
    Start();
    tui::ScriptedInput script(*app);
    FocusRow(script, "VOL.ZEB");
    script.key(kIns).key(kF9).Then([&] {
        // F9 leaves out PART, which continues from the volume before, and marks WHOLE alone. Space
        // refuses the same row, while Shift+F5 marks both.
        EXPECT_EQ(runState.selectedCount, 1);
        EXPECT_NE(Row(21).find(Utf8("Gew\x84hlte Dateien: 1 ")), std::string::npos);
    });
    script.key(kSpace).Then([&] { EXPECT_EQ(runState.selectedCount, 1); });  // locked row
    script.key(kShiftF5).Then([&] { EXPECT_EQ(runState.selectedCount, 2); });
    app->Run();
}

TEST_F(ShellUi, StatusLineFollowsTheHighlightedMenuItem) {
    Start();
    tui::ScriptedInput script(*app);
    // The hint follows the highlighted item while the menu is open, so the status line is read
    // between the keys and not after Run.
    script.key(kF10)
        .Then(
            [&] { EXPECT_NE(Row(25).find("Bearbeiten aller gew"), std::string::npos) << Row(25); })
        .key(kRight)
        .key(kDown)
        .key(kDown)
        .key(kDown)
        .key(kDown)
        .Then([&] {
            EXPECT_TRUE(ScreenHas("Delete in Archiv"));
            EXPECT_NE(Row(25).find("Wechselt Laufwerk/Verzeichnis"), std::string::npos) << Row(25);
        })
        .key(kEsc)
        .key(kEsc)
        .key(kEsc);
    app->Run();
}

TEST_F(ShellUi, AHelpContextWithoutHintLeavesTheStatusLineEmpty) {
    Start();
    for (uint16_t context : {uint16_t{123}, uint16_t{153}}) {
        app->SetMenuHelpContext(context);
        app->Redraw();
        // Begins at column 2. Finding no character other than a blank means the old hint was
        // wiped, not just left without a new one.
        EXPECT_EQ(screen.Text(25, 2, 80).find_first_not_of(' '), std::string::npos) << Row(25);
    }
    app->SetMenuHelpContext(uint16_t{107});
    app->Redraw();
    EXPECT_NE(Row(25).find("Wechselt jetztiges Laufwerk/Verzeichnis"), std::string::npos);
    // Takes the forced help context back.
    app->SetMenuHelpContext(std::nullopt);
}

TEST_F(ShellUi, ViewerModeDisablesEverythingButEsc) {
    Start();
    // The window itself is handed over with the unique_ptr. The directory window keeps only the
    // plain pointer that EnterViewerMode returns.
    app->directoryWindow().fileViewer =
        app->EnterViewerMode(openTextViewer("C:\\README.TXT"), kViewerHelpContext);
    ASSERT_NE(app->directoryWindow().fileViewer, nullptr);
    tui::ScriptedInput script(*app);
    script.Then([&] {
        // The literal is split after \xE1 because a hex escape takes in as many hex digits as
        // follow, and the "e" of "en" is one.
        EXPECT_NE(Row(25).find(Utf8("Esc Schlie\xE1"
                                    "en")),
                  std::string::npos);
        EXPECT_EQ(Row(25).find("Alt+X"), std::string::npos);
    });
    // None of these keys may get through: no menu command, no archive, no mark, and no request
    // file from Alt+X.
    script.key(kF10).key(kIns).key(kAltX).key(kF9).Then([&] {
        EXPECT_TRUE(app->ViewerMode());
        EXPECT_FALSE(app->ArchiveMode());
        EXPECT_EQ(runState.selectedCount, 0);
        EXPECT_FALSE(os::Exists("D:\\RQSTFZEB.&&&"));
    });
    script.key(kEsc).Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        // Leaving the viewer enables every command and then disables the set of the other mode
        // again, so cmCloseArchive stays off in directory mode.
        EXPECT_TRUE(tui::CommandEnabled(cmOpenArchive));
        EXPECT_FALSE(tui::CommandEnabled(cmCloseArchive));
        EXPECT_NE(Row(25).find("Alt+X Exit"), std::string::npos);
    });
    app->Run();
}

TEST_F(ShellUi, ViewerOfAMissingFileSaysSo) {
    Start();
    tui::ScriptedInput script(*app);
    // Queued before the call, because openTextViewer shows its error box itself and reads the keys
    // from the script. Run is not needed.
    script.Then([&] { EXPECT_TRUE(ScreenHas("Kann C:\\NONE.TXT nicht \u00f6ffnen.")); })
        .key(kEnter);
    EXPECT_EQ(openTextViewer("C:\\NONE.TXT"), nullptr);
}

TEST_F(ShellUi, EnterMarksAndMovesDownAndTheSelectMenuIssuesCommands) {
    Start();
    tui::ScriptedInput script(*app);
    script.key(kEnter).key(kEnter).Then([&] {
        // Each Enter marks the focused row and goes on to the next, so two of them mark rows 0 and
        // 1 and end on row 2.
        EXPECT_EQ(app->directoryWindow().List().FocusedRow(), 2);
        const auto& rows = app->directoryWindow().Rows();
        EXPECT_TRUE(IsMarked(rows[0]));
        EXPECT_TRUE(IsMarked(rows[1]));
        EXPECT_FALSE(IsMarked(rows[2]));
    });
    // Alt+S drops the Select menu; "~U~nselect all" by its hot letter.
    script.Alt('S').Type("u").Then([&] {
        EXPECT_EQ(runState.selectedCount, 0);
        for (const std::string& row : app->directoryWindow().Rows()) EXPECT_FALSE(IsMarked(row));
    });
    // "All files & ~d~irectories".
    script.Alt('S').Type("d").Then([&] {
        for (const std::string& row : app->directoryWindow().Rows()) EXPECT_TRUE(IsMarked(row));
    });
    app->Run();
}

TEST_F(ShellUi, MarkedDirectoriesCountTheFilesBelowThem) {
    MakeFile("C:\\SUB\\A.TXT", 10, kStamp);
    MakeDir("C:\\SUB\\DEEP");
    MakeFile("C:\\SUB\\DEEP\\B.TXT", 20, kStamp);
    Start();
    tui::ScriptedInput script(*app);
    FocusRow(script, "SUB");
    script.key(kSpace).Then([&] {
        // Counts the files below SUB at every depth, 10 + 20 = 30 bytes. The directories SUB and
        // DEEP do not count themselves.
        EXPECT_EQ(runState.selectedCount, 2);
        EXPECT_EQ(runState.selectedBytes, 30);
    });
    app->Run();
}

TEST_F(ShellUi, DateDialogs) {
    MakeFile("C:\\OLD.TXT", 5, os::PackDosTime({1990, 6, 1, 0, 0, 0}), 0x20);
    Start();
    tui::ScriptedInput script(*app);
    script.Alt('S').Type("b").Then([&] {
        EXPECT_TRUE(ScreenHas("Select before ..."));
        EXPECT_TRUE(ScreenHas("Before dd/mm/yy"));
    });
    script.key(kEnter).Then([&] { EXPECT_EQ(runState.selectedCount, 0); });  // a blank key
    script.Alt('S').Type("f").Then([&] {
        EXPECT_TRUE(ScreenHas("Select from ... to ..."));
        EXPECT_TRUE(ScreenHas("To dd/mm/yy"));
    });
    // Tab leads from the first date to the second, and the carriage return confirms both.
    script.Type("01/01/96\t31/12/96\r").Then([&] {
        EXPECT_EQ(runState.selectedCount, 2);  // README.TXT and NOTES.DOC; the others are of today
        EXPECT_FALSE(IsMarked(app->directoryWindow().Rows()[RowIndex("OLD.TXT")]));
        EXPECT_FALSE(IsMarked(app->directoryWindow().Rows()[RowIndex("SUB")]));
    });
    // Two-digit years: today's files (26) sort before 91.
    script.Alt('S').Type("r").Type("01/01/91\r").Then([&] {
        EXPECT_EQ(runState.selectedCount, 2);
    });
    // Marks add up over the dialogs. README.TXT and NOTES.DOC are still marked, and OLD.TXT of
    // 1990 and the three files of today join them: 2 + 4 = 6. The date is also taken without
    // leading zeros.
    script.Alt('S').Type("b").Type("1/1/91\r").Then([&] { EXPECT_EQ(runState.selectedCount, 6); });
    app->Run();
}

TEST(ShellArguments, ExactlyFourWithTheLaunchWord) {
    EXPECT_TRUE(ParseShellArguments({"C:\\", "C:\\", "C:\\ZEB\\", std::string(kLaunchWord)}));
    EXPECT_FALSE(ParseShellArguments({"C:\\", "C:\\", "C:\\ZEB\\"}));
    // A fifth argument is refused even though the fourth is the launch word.
    EXPECT_FALSE(ParseShellArguments({"C:\\", "C:\\", "C:\\ZEB\\", std::string(kLaunchWord), "x"}));
    EXPECT_FALSE(ParseShellArguments({"C:\\", "C:\\", "C:\\ZEB\\", "nope"}));
}

}  // namespace
}  // namespace zeb
