// comment_commands_test.cpp — viewing and editing comments by keys: Comment.&&&, the archive
// rewritten through the temporary archive, the 8191-byte cut, "From file"; and printing.
#include "shell/comment_commands.h"

#include <gtest/gtest.h>

#include "shell/archive_window.h"
#include "shell/print_commands.h"
#include "shell/testing/command_fixture.h"

namespace zeb {
namespace {

using namespace zeb::testing;

// Drives the shell with scripted keys over small archives, then compares the files on the emulated
// drives, the printer output and parts of the screen with what is expected. The fixture builds
// ARC.ZEB with the archive comment "hello" and BARE.ZEB without one from the same three entries;
// expected archives come from the same ArchiveBytes, so a comparison covers the whole file and not
// just the comment. A test calls Start, queues keys and checks in a script, and app->Run plays
// them; code after Run sees the final state. Tests that loop over cases drop app before the next
// Start.
class CommentCommands : public ShellCommandTest {
  protected:
    void SetUp() override {
        ShellCommandTest::SetUp();
        // The three entries differ on purpose: a plain one, one with a path and a comment, and a
        // part continued from a previous volume, which may be viewed but not edited.
        entries = {Entry("FIRST", "TXT", 100, 40), Entry("SECOND", "", 30, 30),
                   Entry("PART", "", 64, 33, EntryFlags::kContinuesPrevious)};
        // Newer than the 1996 stamp of the other entries, so sorting by date moves the first entry
        // of the file to the last row.
        entries[0].dosTime = os::PackDosTime({1998, 7, 1, 9, 0, 0});
        entries[1].comment = "second's comment\r\n";
        entries[1].path = "SUB\\";
        MakeFileBytes("C:\\ARC.ZEB", ArchiveBytes("hello", entries));
        MakeFileBytes("C:\\BARE.ZEB", ArchiveBytes("", entries));
    }
    // Opens the archive window on ARC.ZEB with the focus on an entry.
    void OpenOn(tui::ScriptedInput& script, std::string_view name) {
        Focus("ARC.ZEB");
        // The row can be looked up once Ins has opened the archive window, so the lookup waits in
        // a step of the script. The name is copied because the step runs after this function has
        // returned and the caller's view may be gone.
        script.key(kIns).Then([this, name = std::string(name)] {
            app->archiveWindow()->List().FocusRow(ArchiveRowIndex(name));
        });
    }
    std::vector<TestEntry> entries;
};

TEST_F(CommentCommands, ViewingTheArchiveCommentLeavesNothingBehind) {
    Start();
    // Taken before the keys run: viewing must leave the archive the same byte for byte.
    const std::string before = FileBytes("C:\\ARC.ZEB");
    tui::ScriptedInput script(*app);
    Focus("ARC.ZEB");
    script.key(Key(AltFKey(7))).Then([&] {
        EXPECT_TRUE(app->ViewerMode());
        EXPECT_EQ(FileBytes("D:\\COMMENT.&&&"), "hello");
        // 0600 lets just the owner read and write the work file.
        EXPECT_EQ(HostMode("D:\\COMMENT.&&&"), 0600);
        EXPECT_TRUE(Shows("D:\\Comment.&&&") || Shows("D:\\COMMENT.&&&")) << screen.Dump();
        // Six cells are read for five letters, so a character left behind the text would be
        // noticed.
        EXPECT_EQ(screen.Text(3, 2, 6), "hello");
        EXPECT_EQ(runState.archiveName, "ARC.ZEB");
    });
    script.key(kEsc).Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        EXPECT_FALSE(os::Exists("D:\\COMMENT.&&&"));
    });
    app->Run();
    EXPECT_EQ(FileBytes("C:\\ARC.ZEB"), before);
}

// F2 saves the text into Comment.&&& and Esc closes the editor; it is the closing that rewrites
// the archive. The text is typed in front of the old one, so "Oh, " and "hello" give "Oh, hello".
TEST_F(CommentCommands, EditedArchiveCommentIsWrittenBackWhenTheEditorCloses) {
    Start();
    tui::ScriptedInput script(*app);
    Focus("ARC.ZEB");
    script.key(Key(AltFKey(8))).Then([&] { EXPECT_TRUE(Shows("F2 Speichern")) << screen.Dump(); });
    script.Type("Oh, ").key(kF2).key(kEsc).Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        EXPECT_FALSE(os::Exists("D:\\COMMENT.&&&"));
        // The temporary archive must have replaced the old one by now, with nothing of it left in
        // the work directory.
        EXPECT_FALSE(os::Exists("D:\\TMPAZEB.&&&"));
        EXPECT_GE(RowIndex("ARC.ZEB"), 0);  // the directory was read again
    });
    app->Run();
    EXPECT_EQ(FileBytes("C:\\ARC.ZEB"), ArchiveBytes("Oh, hello", entries));
}

TEST_F(CommentCommands, EscOnChangedTextAsksBeforeTheEditorCloses) {
    // With j the changed text is saved before the close and reaches the archive; with n the work
    // file still holds "hello", and that is what the archive keeps.
    const struct {
        char answer;
        std::string_view stored;
    } cases[] = {{'j', "Oh, hello"}, {'n', "hello"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The j case leaves "Oh, hello" in the archive, so the next case needs a fresh one.
        MakeFileBytes("C:\\ARC.ZEB", ArchiveBytes("hello", entries));
        Start();
        tui::ScriptedInput script(*app);
        Focus("ARC.ZEB");
        script.key(Key(AltFKey(8))).Type("Oh, ").key(kEsc).Then([&] {
            // \x84 is the letter ä in the DOS code page the screen texts use.
            EXPECT_TRUE(ShowsMessage("  Ge\x84nderten Text speichern?")) << screen.Dump();
        });
        // Esc in the question goes back to the text, which is still there.
        script.key(kEsc).Then([&] {
            EXPECT_TRUE(app->ViewerMode());
            EXPECT_EQ(screen.Text(3, 2, 10), "Oh, hello");
        });
        // The first Esc in the question cancelled it, so another Esc has to raise it again before
        // Alt and the letter can answer.
        script.key(kEsc).Alt(c.answer).Then([&] { EXPECT_FALSE(app->ViewerMode()); });
        app->Run();
        EXPECT_EQ(FileBytes("C:\\ARC.ZEB"), ArchiveBytes(c.stored, entries));
        EXPECT_FALSE(os::Exists("D:\\COMMENT.&&&"));
        app.reset();
    }
}

// Closing stores what Comment.&&& holds at that moment, not what the editor has in memory. The
// third case shows it: the editor was opened on an empty comment, the file is replaced behind its
// back, and the 11 bytes of "a new one" with its line end land in the archive.
TEST_F(CommentCommands, ClosingTheEditorWithoutSavingStoresTheTextItHad) {
    const struct {
        std::string_view archive, comment;
        std::string_view expected;
    } cases[] = {
        {"ARC.ZEB", "", "hello"},                        // unchanged text, rewritten as it was
        {"BARE.ZEB", "", ""},                            // no comment: nothing is written
        {"BARE.ZEB", "a new one\r\n", "a new one\r\n"},  // the file as it is then
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Rebuilt for each case, so that none depends on what an earlier one stored.
        MakeFileBytes("C:\\BARE.ZEB", ArchiveBytes("", entries));
        Start();
        tui::ScriptedInput script(*app);
        Focus(c.archive);
        script.key(Key(AltFKey(8))).Then([&] {
            if (!c.comment.empty()) MakeFileBytes("D:\\COMMENT.&&&", c.comment);
        });
        script.key(kEsc);
        app->Run();
        EXPECT_EQ(FileBytes(std::string("C:\\") + std::string(c.archive)),
                  ArchiveBytes(c.expected, entries));
        app.reset();
    }
}

// The long text is put into the work file while the editor is open, so the limit is tested where
// the comment is written back and not where it is typed.
TEST_F(CommentCommands, ALongCommentIsCutTo8191Bytes) {
    Start();
    std::string text;
    for (int i = 0; text.size() < 10000; ++i) text += "line " + std::to_string(i) + "\r\n";
    // The loop stops at the first line that reaches 10000 bytes; cutting there gives an exact
    // length well above the limit.
    text.resize(10000);
    tui::ScriptedInput script(*app);
    Focus("ARC.ZEB");
    script.key(Key(AltFKey(8))).Then([&] { MakeFileBytes("D:\\COMMENT.&&&", text); }).key(kEsc);
    app->Run();
    const std::string archive = FileBytes("C:\\ARC.ZEB");
    // Bytes 10 and 11 of the 12-byte archive header hold the comment length, low byte first. It
    // must be the cut length, since the first entry is found at 12 plus this value.
    EXPECT_EQ(GetLe16(reinterpret_cast<const uint8_t*>(archive.data()) + 10), 8191);
    EXPECT_EQ(archive, ArchiveBytes(text.substr(0, 8191), entries));
}

// The row number and the place in the file differ here: FIRST.TXT is row 2 by date but entry 0 of
// the archive. The comment must go to entry 0 while the focus stays on row 2.
TEST_F(CommentCommands, EntryCommentIsWrittenIntoItsEntryAndTheRowStaysFocused) {
    Start();
    runState.sortKey = 5;  // by date: PART, SECOND, then FIRST, the newest
    tui::ScriptedInput script(*app);
    OpenOn(script, "FIRST.TXT");
    script.Then([&] { ASSERT_EQ(app->archiveWindow()->List().FocusedRow(), 2); });
    script.key(Key(AltFKey(8))).Type("first!").key(kF2).key(kEsc).Then([&] {
        ASSERT_TRUE(app->ArchiveMode());
        EXPECT_EQ(app->archiveWindow()->List().FocusedRow(), 2);
        const std::string& row = app->archiveWindow()->Rows()[2];
        EXPECT_EQ(rowFileName(row), "FIRST.TXT");
        // Column 70 is the first of the three under the CPS heading; Y there marks an entry with a
        // comment.
        EXPECT_EQ(row.substr(70, 1), "Y");
        // Writing the comment replaced the archive file, so it has to be open again for the next
        // command, here the viewer.
        EXPECT_TRUE(app->ArchiveFile().IsOpen());
    });
    script.key(Key(AltFKey(7))).Then([&] { EXPECT_EQ(screen.Text(3, 2, 7), "first!"); });
    script.key(kEsc);
    app->Run();
    std::vector<TestEntry> expected = entries;
    expected[0].comment = "first!";
    EXPECT_EQ(FileBytes("C:\\ARC.ZEB"), ArchiveBytes("hello", expected));
}

// Both entries display as SAME.TXT and differ in path and size. A search by name would stop at the
// first one; the comment must reach the second, whose row has the focus.
TEST_F(CommentCommands, EntryCommentOfTheRowsOwnEntryAmongEqualNames) {
    std::vector<TestEntry> twins = {Entry("SAME", "TXT", 10, 10), Entry("SAME", "TXT", 20, 20)};
    twins[0].path = "ONE\\";
    twins[1].path = "TWO\\";
    MakeFileBytes("C:\\ARC.ZEB", ArchiveBytes("", twins));
    Start();
    tui::ScriptedInput script(*app);
    Focus("ARC.ZEB");
    script.key(kIns).key(kDown).key(Key(AltFKey(8))).Type("two").key(kF2).key(kEsc);
    app->Run();
    twins[1].comment = "two";
    EXPECT_EQ(FileBytes("C:\\ARC.ZEB"), ArchiveBytes("", twins));
}

TEST_F(CommentCommands, AContinuationPartCannotBeEditedButViewed) {
    Start();
    tui::ScriptedInput script(*app);
    OpenOn(script, "PART");
    // The refusal comes before a work file is written or an editor opened.
    script.key(Key(AltFKey(8))).Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        EXPECT_FALSE(os::Exists("D:\\COMMENT.&&&"));
    });
    // The part has no comment, yet the viewer opens, on an empty text.
    script.key(Key(AltFKey(7))).Then([&] { EXPECT_TRUE(app->ViewerMode()); }).key(kEsc);
    app->Run();
}

TEST_F(CommentCommands, WhatIsNoArchiveGetsItsMessage) {
    MakeFile("C:\\NOARC.ZEB", 40, kStamp, 0x00);
    MakeFileBytes("C:\\PLAIN.ZEB", "no archive here at all");
    // The last argument is the version the archive asks for: 0x23 is shown as 2.3 in the message.
    MakeFileBytes("C:\\NEW.ZEB", ArchiveBytes("", {}, 0x23));
    std::string cut = ArchiveBytes("a long comment", {});
    // The whole file is 26 bytes, a 12-byte header and a 14-byte comment. Cutting at 16 leaves 4
    // of the 14 bytes the header announces, which counts as damaged.
    MakeFileBytes("C:\\CUT.ZEB", cut.substr(0, 16));
    const struct {
        std::string_view row, text;
    } cases[] = {
        {"NOARC.ZEB", "    NOARC.ZEB ist kein ZEB-ARCHIVE"},
        {"PLAIN.ZEB", "    PLAIN.ZEB ist kein ZEB-ARCHIV"},
        {"NEW.ZEB", " ZEB 2.3 oder h\x94her wird ben\x94tigt"},
        {"CUT.ZEB", " Archiv      CUT.ZEB ist zerst\x94rt"},
    };
    // View, edit and print must reject these files alike, before anything is shown, stored or
    // printed.
    for (const tui::Key key : {Key(AltFKey(7)), Key(AltFKey(8)), Key(CtrlFKey(7))}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            Start();
            tui::ScriptedInput script(*app);
            Focus(c.row);
            script.key(key).Then([&] { EXPECT_TRUE(ShowsMessage(c.text)) << screen.Dump(); });
            script.key(kEnter);
            app->Run();
            EXPECT_FALSE(app->ViewerMode());
            EXPECT_EQ(runState.archiveName, "");
            EXPECT_FALSE(os::Exists("D:\\COMMENT.&&&"));
            EXPECT_EQ(Printed(), "");
            app.reset();
        }
    }
}

TEST_F(CommentCommands, CommentFromFile) {
    MakeFileBytes("C:\\NOTE.TXT", "a note");
    // A name typed in lower case without a directory comes back in capitals with its full path; \r
    // confirms the dialog.
    const struct {
        std::string_view typed, file, message;
    } cases[] = {
        {"note.txt\r", "C:\\NOTE.TXT", ""},
        {"", "", ""},  // cancelled
        {"none.txt\r", "", "Datei C:\\NONE.TXT nicht gefunden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Start();
        // An old name is set first, so the cancelled and the not-found case show that it is
        // cleared and not merely left unset.
        runState.commentFile = "C:\\OLD.TXT";
        tui::ScriptedInput script(*app);
        script.command(cmCommentFromFile).Then([&] { EXPECT_TRUE(Shows("Kommentar Datei")); });
        if (c.typed.empty()) script.key(kEsc);
        script.Type(c.typed);
        if (!c.message.empty()) {
            script.Then([&] { EXPECT_TRUE(ShowsMessage(c.message)) << screen.Dump(); }).key(kEnter);
        }
        script.key(Key(kKeyAltX));
        app->Run();
        EXPECT_EQ(Request().commentFile, c.file);
        app.reset();
        // Keeps the request of this run from being taken for that of the next case.
        os::Erase("D:\\RQSTFZEB.&&&");
    }
}

// Adds nothing to the fixture; it gives the printing tests a suite name of their own.
class PrintCommands : public CommentCommands {};

TEST_F(PrintCommands, DirectoryListingWithoutMarks) {
    // 0x21 is read-only (0x01) plus archive (0x20), printed as "..RA".
    MakeFile("C:\\NOTE.TXT", 1234, kStamp, 0x21);
    Start();
    tui::ScriptedInput script(*app);
    Focus("NOTE.TXT");
    // Space marks the row first, so there is a mark for the printing to remove.
    script.key(kSpace).command(cmPrintDirectory).Then([&] {
        EXPECT_TRUE(ShowsMessage("   Ist der Drucker bereit?"));
    });
    script.Alt('j').Then([&] {
        for (const std::string& row : app->directoryWindow().Rows()) EXPECT_FALSE(IsMarked(row));
        EXPECT_EQ(runState.selectedCount, 0);  // the counters follow the marks
    });
    app->Run();
    std::string expected =
        "\r\nZEB 2.3 File Compression Archiver Utility\r\nContents of Directory C:\\\r\n\r\n"
        "  Name     Ext     Size Attr   Date     Time  \r\n";
    // The rows are in the DOS code page and the printer file is UTF-8, hence the conversion.
    for (const std::string& row : app->directoryWindow().Rows()) expected += Utf8(row) + "\r\n";
    EXPECT_EQ(Printed(), expected);
    // The expected text was built from the window's own rows, so one line is also checked against
    // a literal.
    EXPECT_NE(expected.find("  NOTE     TXT     1234 ..RA 05/03/96 14:07:08\r\n"),
              std::string::npos);
}

TEST_F(PrintCommands, ArchiveListingWithItsTotals) {
    MakeFileBytes("C:\\ONE.ZEB", ArchiveBytes("", {Entry("ONLY", "DAT", 1000, 412)}));
    Start();
    tui::ScriptedInput script(*app);
    Focus("ONE.ZEB");
    script.key(kIns).key(kSpace).key(Key(CtrlFKey(6))).Then([&] {
        EXPECT_TRUE(ShowsMessage("   Ist der Drcuekr bereit?"));
    });
    script.Alt('j').Then([&] {
        EXPECT_FALSE(IsMarked(app->archiveWindow()->Rows()[0]));
        EXPECT_EQ(runState.selectedCount, 0);
        EXPECT_EQ(runState.selectedBytes, 0);
    });
    app->Run();
    // One entry makes the totals equal to its row: 412 / 1000 gives the ratio 0.412 in both
    // places.
    EXPECT_EQ(Printed(),
              "\r\nZEB 2.3 File Compression Archiver Utility\r\n"
              "Contents of ZEB Archive C:\\ONE.ZEB\r\n\r\n"
              "  Name     Ext      Size Compressed  Ratio    Date      Time    Attr  CPS\r\n"
              "  ONLY     DAT      1000        412  0.412  05/03/96  14:07:08  ...A  ...\r\n"
              "\r\n"
              " Total:     1 file(s)  Size:      1000  Compessed:       412  Ratio: 0.412\r\n");
}

TEST_F(PrintCommands, CommentsOfTheArchiveAndOfAnEntry) {
    Start();
    tui::ScriptedInput script(*app);
    Focus("ARC.ZEB");
    script.key(Key(CtrlFKey(7))).Then([&] {
        EXPECT_TRUE(ShowsMessage("    Ist der Drucker bereit?"));
    });
    script.Alt('j');
    OpenOn(script, "SECOND");
    script.key(Key(CtrlFKey(7))).Alt('j').Then([&] {
        EXPECT_FALSE(os::Exists("D:\\COMMENT.&&&"));
    });
    app->Run();
    // "hello" has no line end of its own; the break before the second heading comes from that
    // heading. The archive heading names the bare file, the entry heading the full path.
    EXPECT_EQ(Printed(),
              "\r\n ZEB 2.3 File Compression Archiver Utility\r\nComment of ZEB Archive ARC.ZEB\r\n"
              "\r\nhello"
              "\r\n ZEB 2.3 File Compression Archiver Utility\r\n"
              "Comment of file SECOND in ZEB Archive C:\\ARC.ZEB\r\n\r\nsecond's comment\r\n");
}

TEST_F(PrintCommands, NothingIsPrintedWithoutCommentOrWithoutYes) {
    Start();
    tui::ScriptedInput script(*app);
    Focus("BARE.ZEB");
    script.key(Key(CtrlFKey(7))).Then([&] {
        // Without a comment this message appears in place of the question about the printer.
        EXPECT_TRUE(ShowsMessage("           Kein Kommentar gefunden"));
    });
    script.key(kEnter).Then([&] { EXPECT_FALSE(os::Exists("D:\\COMMENT.&&&")); });
    // Focus is moved inside the script because the keys before it still need BARE.ZEB focused.
    script.Then([&] { Focus("ARC.ZEB"); }).key(Key(CtrlFKey(7))).Alt('n');
    script.command(cmPrintDirectory).Alt('n');
    script.Then([&] { EXPECT_FALSE(os::Exists("D:\\COMMENT.&&&")); });
    app->Run();
    EXPECT_EQ(Printed(), "");
}

}  // namespace
}  // namespace zeb
