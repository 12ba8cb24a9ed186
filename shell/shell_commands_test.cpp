// shell_commands_test.cpp — the archive commands driven by keys in process: the request files
// they write, byte for byte, their refusals, and the archive changes the shell makes itself.
#include <gtest/gtest.h>

#include "archive/archive_format.h"
#include "engine/request_file.h"
#include "os/rewrite.h"
#include "shell/testing/command_fixture.h"

namespace zeb {
namespace {

using namespace zeb::testing;

// Gives the packing tests a tree of three levels and one file beside it. A case marks TOP.TXT or
// DIR, presses the function key of a command and types the archive name; the shell then either
// writes a request and quits or shows a message and stays.
class ArchiveCommands : public ShellCommandTest {
  protected:
    void SetUp() override {
        // The base fixture comes first, before files are put on its drives.
        ShellCommandTest::SetUp();
        MakeDir("C:\\DIR");
        MakeDir("C:\\DIR\\SUB");
        MakeDir("C:\\DIR\\SUB\\DEEP");
        MakeDir("C:\\DIR\\SUB2");
        MakeFile("C:\\DIR\\A", 10, kStamp);
        MakeFile("C:\\DIR\\B", 20, kStamp);
        // This file must never turn up. It is missing from the request list, and its 7 bytes are
        // missing from the total.
        MakeFile("C:\\DIR\\X.&&&", 7, kStamp);
        MakeFile("C:\\DIR\\SUB\\C", 30, kStamp);
        MakeFile("C:\\DIR\\SUB\\DEEP\\D", 40, kStamp);
        MakeFile("C:\\DIR\\SUB2\\E", 50, kStamp);
        MakeFile("C:\\TOP.TXT", 5, kStamp);
    }
};

TEST_F(ArchiveCommands, AddListsAMarkedDirectoryBreadthFirstAndNamesTheNewArchive) {
    Start();
    tui::ScriptedInput script(*app);
    Focus("DIR");
    // Space marks without moving, unlike Enter, so a Down is needed to get from DIR to TOP.TXT.
    script.key(kSpace).key(kDown).key(kSpace).Then([&] {
        EXPECT_EQ(runState.selectedCount, 6);
        // 10 + 20 + 30 + 40 + 50 below DIR and 5 for TOP.TXT make 155 bytes in six files.
        EXPECT_EQ(runState.selectedBytes, 155);
    });
    script.key(Key(FKey(2))).Then([&] { EXPECT_TRUE(Shows("Archiv Name")); }).Type("new\r");
    app->Run();
    ASSERT_TRUE(app->Quitting());
    // The typed "new" becomes a full upper case path with the archive extension. The files of one
    // level come before those of the next, so SUB2\E is listed ahead of SUB\DEEP\D. The engine
    // reads the list in this order.
    ExpectRequest({"add", "C:\\NEW.ZEB", "C:\\", "    6      155    0    0    0    1    0    0",
                   "n   q  ", "", "", "*.*", "DIR\\A", "DIR\\B", "DIR\\SUB\\C", "DIR\\SUB2\\E",
                   "DIR\\SUB\\DEEP\\D", "TOP.TXT"});
}

TEST_F(ArchiveCommands, EachPackingCommandWritesItsWordArchiveAndOptions) {
    // Updating and freshening are tried on an archive that exists; the others name a new one.
    MakeFileBytes("C:\\ARC.ZEB", ArchiveBytes("", {Entry("OLD", "TXT", 5, 5)}));
    // The stub that SEA copies. Its own stamp and attributes let the checks at the end tell a full
    // copy from a file that only has the same bytes.
    MakeFile("D:\\ZEB\\XTK.OVL", 3000, kOtherStamp, 0x21);
    // The first option letter follows the method: 0 is s, 1 is f, 2 is l, 3 is n and 4 is m. The
    // "d" in the third place appears only when files are deleted after archiving. SEA completes
    // the name with .EXE, not with .ZEB.
    const struct {
        tui::Key key;
        std::string_view typed, word, archive, options;
        int method;
        bool deleteAfter;
    } cases[] = {
        {Key(FKey(2)), "new\r", "add", "C:\\NEW.ZEB", "n   q  ", 3, false},
        {Key(FKey(4)), "arc.zeb\r", "update", "C:\\ARC.ZEB", "s   q  ", 0, false},
        {Key(FKey(3)), "arc\r", "freshen", "C:\\ARC.ZEB", "m d q  ", 4, true},
        {Key(AltFKey(2)), "a:\\set\r", "MVA", "A:\\SET.ZEB", "l   q  ", 2, false},
        {Key(AltFKey(3)), "sfx\r", "SEA", "C:\\SFX.EXE", "f   q  ", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Start();
        // Set after Start, because StartShell fills the run state and would overwrite both values.
        runState.method = c.method;
        runState.deleteAfterArchiving = c.deleteAfter;
        tui::ScriptedInput script(*app);
        Focus("TOP.TXT");
        script.key(kSpace).key(c.key);
        // Deleting has to be confirmed before the name is asked for. Without this extra key the
        // typed name would go to the question.
        if (c.deleteAfter) {
            script.Then([&] { EXPECT_TRUE(Shows(Utf8("  L\x94sche Datei(en) nach dem packen"))); })
                .Alt('j');
        }
        script.Type(c.typed);
        app->Run();
        ASSERT_TRUE(app->Quitting());
        ExpectRequest({c.word, c.archive, "C:\\", Numbers(1, 5, RowIndex("TOP.TXT")), c.options, "",
                       "", "*.*", "TOP.TXT"});
        // Destroys this shell before the next Start builds another.
        app.reset();
    }
    // SEA put the stub in place: its bytes, time stamp, attributes and executable bit.
    EXPECT_EQ(FileBytes("C:\\SFX.EXE"), FileBytes("D:\\ZEB\\XTK.OVL"));
    EXPECT_EQ(FileTime("C:\\SFX.EXE"), kOtherStamp);
    EXPECT_EQ(Attributes("C:\\SFX.EXE"), 0x21);
    EXPECT_TRUE(HostExecutable("C:\\SFX.EXE"));
}

// A refusal must leave nothing behind: no request that would start the engine, no new file at the
// target and no change to an archive already there.
TEST_F(ArchiveCommands, PackingRefusalsSayWhyAndWriteNothing) {
    MakeFileBytes("C:\\SHORT.ZEB", "abc");
    MakeFileBytes("C:\\PLAIN.ZEB", "this is not an archive");
    // Freshen treats an empty file like a missing one, while a file with other contents is told to
    // be no archive.
    MakeFileBytes("C:\\EMPTY.ZEB", "");
    MakeFileBytes("A:\\OLD.ZEB", ArchiveBytes("", {}));
    // One piece of the box is enough here; its three lines have a test of their own. The same box
    // answers both a hard disk and an archive that already exists on the floppy.
    const std::string mvaBox = "Multiple volume archiv";
    const struct {
        std::string_view name;
        tui::Key key;
        bool mark;
        std::string_view typed, text;
    } cases[] = {
        {"nothing marked", Key(FKey(2)), false, "", "Es wurden keine Dateien gew\x84hlt"},
        {"add to a short file", Key(FKey(2)), true, "short.zeb\r",
         "    SHORT.ZEB ist kein ZEB-Archiv"},
        {"update a non-archive", Key(FKey(4)), true, "plain.zeb\r",
         "    PLAIN.ZEB ist kein ZEB-Archiv"},
        {"freshen a missing archive", Key(FKey(3)), true, "none\r",
         "      Archiv mu\xE1 existieren"},
        {"freshen an empty file", Key(FKey(3)), true, "empty.zeb\r",
         "      Archiv mu\xE1 existieren"},
        {"freshen a non-archive", Key(FKey(3)), true, "plain.zeb\r",
         "    PLAIN.ZEB ist kein ZEB-Archiv"},
        {"MVA on a hard disk", Key(AltFKey(2)), true, "set\r", mvaBox},
        {"MVA onto an existing archive", Key(AltFKey(2)), true, "a:\\old.zeb\r", mvaBox},
        {"SEA without the stub", Key(AltFKey(3)), true, "sfx\r",
         "Datei \"XTK.OVL\" wurde nicht im ZEB-Verzeichnis gefunden"},
    };
    // Taken before the cases run, to compare with what the refused multiple volume command leaves
    // on the floppy.
    const std::string oldVolume = FileBytes("A:\\OLD.ZEB");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        tui::ScriptedInput script(*app);
        Focus("TOP.TXT");
        // With no mark the refusal comes at once and nothing is typed. In the other cases the name
        // is asked for first.
        if (c.mark) script.key(kSpace);
        script.key(c.key).Type(c.typed).Then(
            [&] { EXPECT_TRUE(ShowsMessage(c.text)) << screen.Dump(); });
        // Closes the message, so the shell is back in its normal state when Run ends.
        script.key(kEnter);
        app->Run();
        EXPECT_FALSE(app->Quitting());
        EXPECT_FALSE(os::Exists("D:\\RQSTFZEB.&&&"));
        app.reset();
    }
    EXPECT_EQ(FileBytes("A:\\OLD.ZEB"), oldVolume);
    // The stub is missing in this test, and SEA must find that out before it creates the target.
    EXPECT_FALSE(os::Exists("C:\\SFX.EXE"));
    EXPECT_FALSE(os::Exists("C:\\NONE.ZEB"));
}

TEST_F(ArchiveCommands, NothingToPackWritesNoArchive) {
    MakeFileBytes("C:\\SELF.ZEB", ArchiveBytes("", {}));
    // Printing the listing takes the marks away, and the counters go with them.
    Start();
    tui::ScriptedInput script(*app);
    Focus("TOP.TXT");
    script.key(kSpace).command(cmPrintDirectory).Alt('j').Then([&] {
        EXPECT_EQ(runState.selectedCount, 0);
        EXPECT_EQ(runState.selectedBytes, 0);
        EXPECT_TRUE(Shows(Utf8("Gew\x84hlte Datei: 0 ")));
    });
    script.key(Key(FKey(2))).Then([&] {
        EXPECT_TRUE(ShowsMessage("Es wurden keine Dateien gew\x84hlt")) << screen.Dump();
    });
    script.key(kEnter);
    app->Run();
    EXPECT_FALSE(app->Quitting());
    EXPECT_FALSE(os::Exists("D:\\RQSTFZEB.&&&"));
    app.reset();

    // Marked is only the archive the files would go into.
    Start();
    // A new script, because the first is bound to the app that was just destroyed.
    tui::ScriptedInput again(*app);
    Focus("SELF.ZEB");
    // The target is left out of its own file list. With nothing else marked the list is empty, and
    // the command stops instead of writing a request.
    again.key(kSpace).key(Key(FKey(2))).Type("self.zeb\r").Then([&] {
        EXPECT_TRUE(ShowsMessage("  Keine Dateien zum Packen gefunden")) << screen.Dump();
    });
    again.key(kEnter);
    app->Run();
    EXPECT_FALSE(app->Quitting());
    EXPECT_FALSE(os::Exists("D:\\RQSTFZEB.&&&"));
    // Choosing the archive as its own target must not have opened it for writing.
    EXPECT_EQ(FileBytes("C:\\SELF.ZEB"), ArchiveBytes("", {}));
}

TEST_F(ArchiveCommands, TheMvaBoxHasItsThreeLinesAtItsPlace) {
    Start();
    tui::ScriptedInput script(*app);
    Focus("TOP.TXT");
    // "set" is completed with the current directory on C:, a hard disk, so the command is refused.
    script.key(kSpace).key(Key(AltFKey(2))).Type("set\r").Then([&] {
        // Looks for the title in the top line of the box, from column 12 to 69 of row 10. This
        // pins the place of the box as well as its text.
        EXPECT_EQ(screen.Text(10, 12, 12 + 57).find("Fehler") != std::string::npos, true)
            << screen.Dump();
        EXPECT_TRUE(Shows("                Multiple volume archiv "));
        EXPECT_TRUE(Shows("        kann nur auf Disketten erstellt werden "));
        EXPECT_TRUE(Shows("          und Archiv darf nicht existieren"));
    });
    script.key(kEnter);
    app->Run();
}

TEST_F(ArchiveCommands, DeclinedDeleteAfterArchivingStopsBeforeTheName) {
    Start();
    // Set after Start, which loads the run state.
    runState.deleteAfterArchiving = true;
    tui::ScriptedInput script(*app);
    Focus("TOP.TXT");
    // Declining ends the whole command, not just the deleting, so the name is never asked for.
    script.key(kSpace).key(Key(FKey(2))).Alt('n').Then([&] { EXPECT_FALSE(Shows("Archiv Name")); });
    app->Run();
    EXPECT_FALSE(os::Exists("D:\\RQSTFZEB.&&&"));
}

// Extracting and testing write the position of each chosen entry in the archive instead of file
// names. The fixture keeps these offsets beside the entries, and the tests compare them with the
// records of the request.
class ExtractCommands : public ShellCommandTest {
  protected:
    void SetUp() override {
        ShellCommandTest::SetUp();
        entries = {Entry("ONE", "TXT", 1000, 412), Entry("TWO", "", 50, 50),
                   Entry("THREE", "BIN", 10, 5)};
        MakeFileBytes("C:\\ARC.ZEB", ArchiveBytes("hello", entries));
        // Needs the same comment and entries as the archive itself. "hello" lies before the
        // entries, and another text would shift the offsets.
        offsets = EntryOffsets("hello", entries);
        MakeDir("C:\\OUT");
    }
    std::vector<TestEntry> entries;
    // offsets[i] belongs to entries[i], in the order of the file and not in that of a sorted
    // window.
    std::vector<uint32_t> offsets;
};

// The offsets are written in the order of the window. Sorted by name that is ONE, THREE, TWO, so
// the records are offsets 0, 2 and 1.
TEST_F(ExtractCommands, FromTheArchiveWindowTheMarkedOffsetsInWindowOrder) {
    const struct {
        tui::Key key;
        std::string_view word;
        bool asksTarget;
    } cases[] = {
        {Key(FKey(6)), "extract", true},
        {Key(FKey(7)), "extractpath", true},
        {Key(AltFKey(6)), "test", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Start();
        // Set before Ins, because the archive window is sorted when it is listed.
        runState.sortKey = 1;  // by name: ONE, THREE, TWO
        tui::ScriptedInput script(*app);
        Focus("ARC.ZEB");
        // Read while the directory window still has its rows; opening the archive empties it.
        const int archiveRow = RowIndex("ARC.ZEB");
        script.key(kIns).key(kF9).key(c.key);
        // Testing writes no files, so it asks for no target and puts the current directory into
        // the request.
        if (c.asksTarget) {
            script.Then([&] {
                EXPECT_TRUE(Shows("Where to put files"));
                EXPECT_TRUE(Shows("Target directory"));
            });
            script.Type("out\r");
        }
        app->Run();
        ASSERT_TRUE(app->Quitting());
        // The count and bytes are those of the marks, 3 and 1060. The "o" at the end of the
        // options notes that the archive window was open.
        ExpectRequest({c.word, "C:\\ARC.ZEB", c.asksTarget ? "C:\\OUT" : "C:\\",
                       Numbers(3, 1060, archiveRow, 0, 1), "n   q o", "", "", "*.*",
                       OffsetRecord(offsets[0]), OffsetRecord(offsets[2]),
                       OffsetRecord(offsets[1])});
        // The shell lets go of the archive before it quits.
        EXPECT_FALSE(app->ArchiveFile().IsOpen());
        app.reset();
        // Otherwise the next Start would take up this request and reopen the archive window, and
        // the row of ARC.ZEB could not be found in the directory.
        os::Erase("D:\\RQSTFZEB.&&&");
    }
}

TEST_F(ExtractCommands, FromTheDirectoryWindowTheWholeArchiveWithoutContinuationParts) {
    // One entry for each way of being treated: PART continues from another volume, WHOLE has a
    // password, GONE is made one to pass over below, and LAST is plain.
    std::vector<TestEntry> volume = {Entry("PART", "", 300, 30, EntryFlags::kContinuesPrevious),
                                     Entry("WHOLE", "TXT", 40, 20, EntryFlags::kPassword),
                                     Entry("GONE", "", 7, 7), Entry("LAST", "", 2, 2)};
    volume[2].reserved = kPassedOverBit;
    MakeFileBytes("C:\\VOL.ZEB", ArchiveBytes("", volume));
    // Worked out from the same entries as the file, after the bit was set.
    const std::vector<uint32_t> at = EntryOffsets("", volume);
    Start();
    tui::ScriptedInput script(*app);
    Focus("VOL.ZEB");
    const int volumeRow = RowIndex("VOL.ZEB");
    // An empty target means the current directory. The password is asked for afterwards, because
    // WHOLE needs one.
    script.key(Key(FKey(7))).Type("\r").Then([&] {
        EXPECT_TRUE(Shows("Set Password")) << screen.Dump();
    });
    // The six letters show as six stars, while the request carries the word as typed.
    script.Type("secret").Then([&] { EXPECT_TRUE(Shows("******")); }).Type("\r");
    app->Run();
    ASSERT_TRUE(app->Quitting());
    // Record 4 counts every header read, the passed-over one and the continuation part too.
    ExpectRequest({"extractpath", "C:\\VOL.ZEB", "C:\\", Numbers(4, 349, volumeRow), "n   q  ",
                   "secret", "", "*.*", OffsetRecord(at[1]), OffsetRecord(at[3])});
}

// The totals come from the header of the first volume and no offsets are listed, unlike with the
// other extract commands.
TEST_F(ExtractCommands, ExtractMvaOnlyFromTheFirstVolume) {
    std::string first = ArchiveBytes("", {Entry("A", "", 10, 10)});
    // The header is made to disagree with the single 10-byte entry behind it, so the request shows
    // which of the two was read. 70000 does not fit into 16 bits and needs the full four bytes.
    first[4] = 7;  // file count 7, byte total 70000
    PutLe32(reinterpret_cast<uint8_t*>(first.data()) + 6, 70000);
    MakeFileBytes("C:\\SET.ZEB", first);
    MakeFileBytes("C:\\SET.001", ArchiveBytes("", {Entry("A", "", 10, 10)}));
    Start();
    tui::ScriptedInput script(*app);
    Focus("SET.001");
    const int firstRow = RowIndex("SET.ZEB");
    script.key(Key(FKey(8)))
        .Then([&] { EXPECT_TRUE(ShowsMessage("Dies ist nicht die erste Datei vom ZEB MVA")); })
        .key(kEnter)
        .Then([&] { app->directoryWindow().List().FocusRow(RowIndex("SET.ZEB")); })
        .key(Key(FKey(8)))
        .Type("out\r");
    app->Run();
    ASSERT_TRUE(app->Quitting());
    ExpectRequest({"extractmva", "C:\\SET.ZEB", "C:\\OUT", Numbers(7, 70000, firstRow), "n   q  ",
                   "", "", "*.*"});
}

TEST_F(ExtractCommands, RefusalsOfTheFocusedFile) {
    std::string bad = ArchiveBytes("", {Entry("A", "", 10, 5), Entry("B", "", 10, 5)});
    // The header stays good, so this file passes the first check and fails only when its entries
    // are read.
    MakeFileBytes("C:\\BAD.ZEB", bad.substr(0, bad.size() - 2));
    MakeFileBytes("C:\\NEW.ZEB", ArchiveBytes("", {}, 0x23));
    MakeFileBytes("C:\\PLAIN.ZEB", "no archive here at all");
    MakeFile("C:\\NOARC.ZEB", 40, kStamp, 0x00);
    // The checks come in a fixed order. A directory, a file that is no archive and a newer version
    // are refused before the target is asked for. A damaged archive is noticed after it, so
    // BAD.ZEB needs an extra carriage return with F6 but none when testing.
    const struct {
        std::string_view row;
        tui::Key key;
        std::string_view typed, text;
    } cases[] = {
        {"OUT", Key(FKey(6)), "", "          OUT ist kein ZEB-Archiv"},
        {"NOARC.ZEB", Key(AltFKey(6)), "", "    NOARC.ZEB ist kein ZEB-Archiv"},
        {"PLAIN.ZEB", Key(FKey(7)), "", "    PLAIN.ZEB ist kein ZEB-Archiv"},
        {"NEW.ZEB", Key(FKey(6)), "", " ZEB 2.3 oder h\x94her wird ben\x94tigt"},
        {"BAD.ZEB", Key(FKey(6)), "\r", " Archiv      BAD.ZEB ist zerst\x94rt"},
        {"BAD.ZEB", Key(AltFKey(6)), "", " Archiv      BAD.ZEB ist zerst\x94rt"},
        {"PLAIN.ZEB", Key(FKey(8)), "", "    PLAIN.ZEB ist kein ZEB-Archiv"},
    };
    for (const auto& c : cases) {
        // Row and text together, since some rows appear in more than one case.
        SCOPED_TRACE(std::string(c.row) + " " + std::string(c.text));
        Start();
        tui::ScriptedInput script(*app);
        Focus(c.row);
        script.key(c.key).Type(c.typed).Then(
            [&] { EXPECT_TRUE(ShowsMessage(c.text)) << screen.Dump(); });
        script.key(kEnter);
        app->Run();
        EXPECT_FALSE(app->Quitting());
        app.reset();
    }
}

TEST_F(ExtractCommands, TargetDirectoryInput) {
    // Refused are a missing directory, a missing drive and a path that is a file. Blank input
    // stands for the current directory, a bare "a:" becomes "A:\", and a typed backslash at the
    // end is kept.
    const struct {
        std::string_view typed;
        bool found;
        std::string_view target;
    } cases[] = {
        {"c:\\nope\r", false, ""}, {"q:\\\r", false, ""}, {"OUT\\TOP.TXT\r", false, ""},
        {"   \r", true, "C:\\"},   {"\r", true, "C:\\"},  {"c:\\out\\\r", true, "C:\\OUT\\"},
        {"a:\r", true, "A:\\"},
    };
    MakeFile("C:\\OUT\\TOP.TXT", 3, kStamp);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Start();
        tui::ScriptedInput script(*app);
        Focus("ARC.ZEB");
        script.key(Key(FKey(6))).Type(c.typed);
        if (!c.found) {
            script.Then(
                [&] { EXPECT_TRUE(Shows("  Zielverzeichnis nicht gefunden")) << screen.Dump(); });
            // After the message the dialog comes back for another try, and Esc gives up the
            // command.
            script.key(kEnter).Then([&] { EXPECT_TRUE(Shows("Where to put files")); }).key(kEsc);
        }
        app->Run();
        EXPECT_EQ(app->Quitting(), c.found);
        if (c.found) {
            EXPECT_EQ(Request().targetDirectory, c.target);
        }
        // Looking for the target, even on another drive, must not move the current directory.
        EXPECT_EQ(os::CurrentDirectory(), "C:\\");
        app.reset();
        os::Erase("D:\\RQSTFZEB.&&&");
    }
}

// Deleting copies the entries to keep into a temporary archive on D: and then puts them back over
// the original. The tests follow the bytes of both files and the state of the archive window after
// success, after a break and after a refusal.
class DeleteInArchive : public ShellCommandTest {
  protected:
    void SetUp() override {
        ShellCommandTest::SetUp();
        // The order in the file differs from the order by name, so a mix-up of row and file
        // position would be seen.
        entries = {Entry("ZULU", "TXT", 100, 40), Entry("ALPHA", "", 30, 30),
                   Entry("MIKE", "DAT", 64, 33), Entry("BRAVO", "", 1, 1)};
        // MIKE gets a comment and a path, so an entry with both of its extra fields has to survive
        // the copying.
        entries[2].comment = "mike's comment";
        entries[2].path = "SUB\\";
        MakeFileBytes("C:\\ARC.ZEB", ArchiveBytes("the archive comment", entries));
        original = FileBytes("C:\\ARC.ZEB");
    }
    // The marks of rows by name in a list sorted by name: ALPHA, BRAVO, MIKE, ZULU.
    void MarkAndDelete(tui::ScriptedInput& script, std::initializer_list<int> rows) {
        // Queues the keys up to the question; the answer is left to the caller.
        Focus("ARC.ZEB");
        script.key(kIns);
        for (int row : rows) {
            // The row is captured by value, because the step runs inside Run, long after this loop
            // is over. The archive window also exists only then.
            script.Then([this, row] { app->archiveWindow()->List().FocusRow(row); }).key(kSpace);
        }
        script.key(Key(CtrlFKey(5)));
    }
    std::vector<TestEntry> entries;
    std::string original;
};

TEST_F(DeleteInArchive, MarkedEntriesGoTheRestStaysByteForByte) {
    Start();
    runState.sortKey = 1;
    tui::ScriptedInput script(*app);
    // Taking out the first entry of the file and one from the middle makes the kept ones move.
    MarkAndDelete(script, {0, 3});  // ALPHA and ZULU; ZULU lies first in the file
    script.Then([&] { EXPECT_TRUE(Shows(Utf8("      L\x94sche gew\x84hlte Dateie(en)"))); })
        .Alt('j')
        .Then([&] {
            ASSERT_TRUE(app->ArchiveMode());
            std::vector<std::string> names;
            for (const std::string& row : app->archiveWindow()->Rows())
                names.push_back(rowFileName(row));
            EXPECT_EQ(names, (std::vector<std::string>{"BRAVO", "MIKE.DAT"}));
            // The archive was opened again after the rewrite, so the window can go on working with
            // it.
            EXPECT_TRUE(app->ArchiveFile().IsOpen());
        });
    app->Run();
    // MIKE and BRAVO stay in file order, although the window lists BRAVO first. The archive
    // comment is kept too.
    EXPECT_EQ(FileBytes("C:\\ARC.ZEB"),
              ArchiveBytes("the archive comment", {entries[2], entries[3]}));
    EXPECT_FALSE(os::Exists("D:\\TMPAZEB.&&&"));
}

TEST_F(DeleteInArchive, EscDuringTheCopyAndRefusalsLeaveTheArchiveUnchanged) {
    const struct {
        std::string_view name;
        std::string_view osKeys;
        bool confirm, readOnly, mark, locked;
        std::string_view text;
    } cases[] = {
        {"Esc after the first copied entry", "\x1b[27u", true, false, true, false, ""},
        {"confirmation declined", "", false, false, true, false, ""},
        {"nothing marked", "", true, false, false, false, "Es wurden keine Dateien gew\x84hlt"},
        {"read-only archive", "", true, true, true, false, "IO Error Zugriff verweigert"},
        {"rewritten by another program", "", true, false, true, true,
         "von einem anderen Programm ge\x84ndert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 0x21 is 0x20 with the DOS read-only bit added. It is set anew for each case, so the one
        // before has no effect.
        ASSERT_EQ(os::SetAttributes("C:\\ARC.ZEB", c.readOnly ? 0x21 : 0x20), 0);
        // Declared outside the if, so that it lives on until Run is over.
        os::RewriteLock other;
        int error = 0;
        if (c.locked) {
            // The lock does not keep the shell from opening and listing the archive; only the
            // rewrite is refused.
            ASSERT_EQ(os::LockForRewrite("C:\\ARC.ZEB", other, false, error),
                      os::LockResult::Locked);
        }
        Start();
        tui::ScriptedInput script(*app);
        if (c.mark) {
            MarkAndDelete(script, {1});
        } else {
            Focus("ARC.ZEB");
            // With nothing marked the command stops before its question, so no answer is queued
            // for this case.
            script.key(kIns).key(Key(CtrlFKey(5)));
        }
        if (c.mark) {
            // Goes to the keyboard of the system and not into the script, because the copying
            // polls it outside the event loop.
            screen.QueueKeys(c.osKeys);
            script.Alt(c.confirm ? 'j' : 'n');
        }
        // Breaking off with Esc and declining show no message, so there is none to look for or to
        // close.
        if (!c.text.empty()) {
            script.Then([&] { EXPECT_TRUE(Shows(Utf8(c.text))) << screen.Dump(); }).key(kEnter);
        }
        script.Then([&] {
            // The window must be as before, with its four entries and the archive open again.
            EXPECT_EQ(app->archiveWindow()->Rows().size(), 4u);
            EXPECT_TRUE(app->ArchiveFile().IsOpen());
        });
        app->Run();
        EXPECT_EQ(FileBytes("C:\\ARC.ZEB"), original);
        EXPECT_FALSE(os::Exists("D:\\TMPAZEB.&&&"));
        app.reset();
    }
    os::SetAttributes("C:\\ARC.ZEB", 0x20);
}

TEST_F(DeleteInArchive, TooLittleSpaceForTheCopyBackLeavesTheArchiveAndTheTemporaryOne) {
    // A floppy of 3072 bytes holding a 1827-byte archive: 2048 bytes in clusters, 1024 free.
    os::testing::ScopedDrives small{{'C', os::testing::TempDir("space-c")},
                                    {'D', os::testing::TempDir("space-d")},
                                    {'A', os::testing::TempDir("space-a"), 3072}};
    // The inner drives replace those of the fixture, so the program directory has to be made once
    // more.
    MakeDir("D:\\ZEB");
    std::vector<TestEntry> three = {Entry("ONE", "", 900, 850), Entry("TWO", "", 900, 850),
                                    Entry("SMALL", "", 10, 10)};
    MakeFileBytes("A:\\SET.ZEB", ArchiveBytes("", three));
    const std::string before = FileBytes("A:\\SET.ZEB");
    // 3072 - 2048 = 1024. The two entries to keep hold 850 + 850 = 1700 bytes of data alone, so
    // they cannot be copied back into the free space.
    ASSERT_EQ(os::FreeBytes(os::kDriveA), 1024);
    Start();
    ASSERT_EQ(os::ChangeDirectory("A:\\"), 0);
    // The directory was changed behind the back of the window, so it has to read its rows again
    // before SET.ZEB can be focused.
    app->directoryWindow().readDirectory();
    tui::ScriptedInput script(*app);
    Focus("SET.ZEB");
    // Two Down keys lead to SMALL, the third row, as the entries are listed in the order of the
    // file.
    script.key(kIns).key(kDown).key(kDown).key(kSpace).key(Key(CtrlFKey(5))).Alt('j').Then([&] {
        EXPECT_EQ(app->archiveWindow()->Rows().size(), 3u);
        EXPECT_TRUE(app->ArchiveFile().IsOpen());
    });
    // Two copied entries each poll the keyboard; the message window then drops one waiting
    // key and waits for the next.
    screen.QueueKeys("\r\r\r\r");
    // The queued keys add up to four: two polls, one dropped and one that closes the message.
    app->Run();
    EXPECT_EQ(FileBytes("A:\\SET.ZEB"), before);
    // The temporary archive is complete, with ONE and TWO and without SMALL. It is kept in this
    // case, while it is gone after a finished or cancelled deletion.
    EXPECT_EQ(FileBytes("D:\\TMPAZEB.&&&"), ArchiveBytes("", {three[0], three[1]}));
}

}  // namespace
}  // namespace zeb
