// file_commands_test.cpp — copy, delete, view, edit and help by keys.
#include "shell/file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/archive_commands.h"
#include "shell/testing/command_fixture.h"
#include "shell/tui/editor.h"

namespace zeb {
namespace {

using namespace zeb::testing;

// Drives the whole shell through queued keys and commands and compares the screen, the shell state
// and the files on the test drives. Start() comes first, then a ScriptedInput is filled in order;
// its steps and the checks inside Then run during app->Run(), so code standing directly in a test
// body before Run() acts earlier than the script. SetUp supplies five files and SUB on C: and the
// copy target A:\TO. The copyFile test and the manual test do without the shell.
class FileCommands : public ShellCommandTest {
  protected:
    void SetUp() override {
        ShellCommandTest::SetUp();
        MakeDir("C:\\SUB");
        MakeDir("A:\\TO");
        // Each file holds its own path, so a check after copying can tell which source the bytes
        // came from.
        for (const char* name :
             {"C:\\F1.TXT", "C:\\F2.TXT", "C:\\F3.TXT", "C:\\F4.TXT", "C:\\F5.TXT"})
            MakeFileBytes(name, std::string("contents of ") + name);
    }
    void MarkAll(tui::ScriptedInput& script) { script.key(Key(ShiftFKey(9))); }
};

// The queued keys are used up one per Esc check: x before F1, y before F2, Esc before F3, so
// exactly two files arrive. The sequence \x1b[27u is the Esc key in the kitty keyboard protocol.
TEST_F(FileCommands, CopyStopsOnEscBetweenFiles) {
    Start();
    tui::ScriptedInput script(*app);
    script.key(kF9).Then([&] { EXPECT_EQ(runState.selectedCount, 5); });
    script.command(cmCopyFiles).Type("a:\\to\r").Then([&] {
        EXPECT_EQ(FileBytes("A:\\TO\\F1.TXT"), "contents of C:\\F1.TXT");
        EXPECT_EQ(FileBytes("A:\\TO\\F2.TXT"), "contents of C:\\F2.TXT");
        EXPECT_FALSE(os::Exists("A:\\TO\\F3.TXT"));
        EXPECT_EQ(runState.selectedCount, 5);  // marks stay
    });
    // Esc comes during the second file: the check before the third file sees it.
    screen.QueueKeys("xy\x1b[27u");
    app->Run();
}

TEST_F(FileCommands, CopyKeepsTimeAttributesAndNeverCopiesAFileOntoItself) {
    // Attributes 0x21 are read-only and archive. The old A:\TO\F1.TXT below has 38 bytes and its
    // replacement 21, so a leftover tail of the longer file would show.
    MakeFile("C:\\RO.TXT", 77, kOtherStamp, 0x21);
    MakeFileBytes("A:\\TO\\F1.TXT", "an older, longer file of the same name");
    Start();
    tui::ScriptedInput script(*app);
    // This Focus acts at once; the later ones sit in Then, because the bar may move only after the
    // space before them has marked its row.
    Focus("RO.TXT");
    script.key(kSpace).Then([&] { Focus("F1.TXT"); }).key(kSpace).Then([&] { Focus("SUB"); });
    script.key(kSpace).command(cmCopyFiles).Type("a:\\to\r");
    // The same directory under its own name: refused before anything is copied.
    script.command(cmCopyFiles).Type("c:\\\r").Then([&] {
        EXPECT_TRUE(ShowsMessage("Quelle und Ziel sind dasselbe Verzeichnis")) << screen.Dump();
    });
    script.key(kEnter);
    app->Run();
    EXPECT_EQ(FileBytes("A:\\TO\\RO.TXT"), FileBytes("C:\\RO.TXT"));
    EXPECT_EQ(FileTime("A:\\TO\\RO.TXT"), kOtherStamp);
    EXPECT_EQ(Attributes("A:\\TO\\RO.TXT"), 0x21);
    EXPECT_EQ(FileBytes("A:\\TO\\F1.TXT"), "contents of C:\\F1.TXT");
    EXPECT_FALSE(os::Exists("A:\\TO\\SUB"));  // directories are not copied
    EXPECT_FALSE(os::Exists("A:\\TO\\COPYZEB.&&&"));
    EXPECT_EQ(FileBytes("C:\\F1.TXT"), "contents of C:\\F1.TXT");
}

TEST(CopyFile, OntoItselfUnderAnotherDriveLeavesTheFileIntact) {
    const std::string host = os::testing::TempDir("same");
    // Two drive letters stand for one host directory, so the paths differ although the file is the
    // same. copyFile is called directly and has to cope without the directory comparison in
    // CopyFiles.
    os::testing::ScopedDrives drives{{'C', host}, {'E', host}};
    os::testing::HeadlessScreen screen;
    MakeFile("C:\\SELF.TXT", 5000, kStamp, 0x20);
    const std::string before = FileBytes("C:\\SELF.TXT");
    copyFile("C:\\SELF.TXT", "E:\\SELF.TXT");
    EXPECT_EQ(FileBytes("C:\\SELF.TXT"), before);
    EXPECT_EQ(FileTime("C:\\SELF.TXT"), kStamp);
    EXPECT_FALSE(os::Exists("C:\\COPYZEB.&&&"));
}

TEST_F(FileCommands, CopyTargetNotFoundAsksAgain) {
    Start();
    tui::ScriptedInput script(*app);
    Focus("F1.TXT");
    script.key(kSpace).command(cmCopyFiles).Type("a:\\nowhere\r").Then([&] {
        EXPECT_TRUE(ShowsMessage("  Zielverzeichnis nicht gefunden.")) << screen.Dump();
    });
    script.key(kEnter).Then([&] { EXPECT_TRUE(Shows("Where to put files")); }).key(kEsc);
    // The failed copy left the mark on F1.TXT, so this reaches the delete question, where Alt+N
    // answers no.
    script.command(cmDeleteFiles).Alt('n');
    app->Run();
    EXPECT_TRUE(os::Exists("C:\\F1.TXT"));
    // A missing target is asked for again, not created.
    EXPECT_FALSE(os::Exists("A:\\NOWHERE"));
}

// Both commands must refuse before asking anything. Each pass builds its own shell, and
// app.reset() ends it before the next Start().
TEST_F(FileCommands, NothingMarkedForCopyOrDelete) {
    for (const Command command : {cmCopyFiles, cmDeleteFiles}) {
        Start();
        tui::ScriptedInput script(*app);
        script.command(command).Then([&] {
            EXPECT_TRUE(ShowsMessage("Es wurden keine Dateien gew\x84hlt.")) << screen.Dump();
        });
        script.key(kEnter);
        app->Run();
        app.reset();
    }
}

TEST_F(FileCommands, DeleteClearsTheAttributesFirstAndKeepsDirectories) {
    // A read-only file resists deletion, so its disappearance shows that DeleteFiles resets the
    // attributes before Erase.
    MakeFile("C:\\RO.TXT", 10, kStamp, 0x21);
    Start();
    tui::ScriptedInput script(*app);
    MarkAll(script);
    script.command(cmDeleteFiles).Then([&] {
        EXPECT_TRUE(ShowsMessage("      L\x94sche gew\x84hlte Datei(en)"));
    });
    script.Alt('j').Then([&] {
        // Only SUB is left once the directory has been read again. ASSERT guards the index used in
        // the next check.
        ASSERT_EQ(app->directoryWindow().Rows().size(), 1u);
        EXPECT_EQ(rowFileName(app->directoryWindow().Rows()[0]), "SUB");
        EXPECT_EQ(runState.selectedCount, 0);
    });
    app->Run();
    EXPECT_FALSE(os::Exists("C:\\RO.TXT"));
    EXPECT_FALSE(os::Exists("C:\\F5.TXT"));
    EXPECT_TRUE(os::IsDirectory("C:\\SUB"));
}

TEST_F(FileCommands, ViewShowsAnyFileAndSaysWhenItCannot) {
    // The length is given because the text contains a NUL: 7 bytes up to the line feed and 11 for
    // "second line" make 18.
    MakeFileBytes("C:\\BIN.DAT", std::string("AB\0\x01\xFF\r\nsecond line", 18));
    Start();
    tui::ScriptedInput script(*app);
    Focus("BIN.DAT");
    script.key(Key(ShiftFKey(7))).Then([&] {
        EXPECT_TRUE(app->ViewerMode());
        EXPECT_EQ(screen.Text(4, 2, 12), "second line");
        // The literal is split after \xE1 because the e that follows would be read as another hex
        // digit.
        EXPECT_NE(screen.Text(25).find(Utf8("Esc Schlie\xE1"
                                            "en")),
                  std::string::npos);
    });
    // A directory brings two messages: first that SUB cannot be opened, then the one ViewFile
    // shows for a null viewer.
    script.key(kEsc).Then([&] { Focus("SUB"); }).key(Key(ShiftFKey(7))).Then([&] {
        EXPECT_TRUE(
            ShowsMessage("Kann SUB nicht \x94"
                         "ffnen."))
            << screen.Dump();
    });
    script.key(kEnter).Then([&] { EXPECT_TRUE(ShowsMessage("       Datei zu gro\xE1")); });
    script.key(kEnter).Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        EXPECT_TRUE(tui::CommandEnabled(cmOpenArchive));
        EXPECT_FALSE(tui::CommandEnabled(cmCloseArchive));
    });
    app->Run();
}

TEST_F(FileCommands, EditMakesANewFileAtOnce) {
    Start();
    tui::ScriptedInput script(*app);
    script.key(Key(ShiftFKey(8))).Then([&] { EXPECT_TRUE(Shows("Edit Datei")); });
    script.Type("neu.txt\r").Then([&] {
        EXPECT_TRUE(os::Exists("C:\\NEU.TXT"));
        EXPECT_EQ(FileBytes("C:\\NEU.TXT"), "");
        EXPECT_TRUE(Shows("F2 Speichern"));
    });
    script.Type("unsaved").key(kEsc).Then(
        [&] { EXPECT_TRUE(ShowsMessage("  Ge\x84nderten Text speichern?")) << screen.Dump(); });
    // Answering no drops the typed text but not the file made at the start, which stays empty and
    // gets its row.
    script.Alt('n').Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        EXPECT_GE(RowIndex("NEU.TXT"), 0);  // the directory was read again
    });
    // F2 saves, so Esc closes without a question and the next Shift+F8 reaches the shell. The x
    // lands before the old text because the cursor starts at the top.
    script.key(Key(ShiftFKey(8))).Type("f1.txt\r").Type("x").key(kF2).key(kEsc);
    // A dialog left by Esc must give back the commands that EditFile had disabled.
    script.key(Key(ShiftFKey(8))).key(kEsc).Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        EXPECT_TRUE(tui::CommandEnabled(cmAddToArchive));
    });
    app->Run();
    EXPECT_EQ(FileBytes("C:\\NEU.TXT"), "");
    EXPECT_EQ(FileBytes("C:\\F1.TXT"), "xcontents of C:\\F1.TXT");
}

TEST_F(FileCommands, ClosingAnEditorKeepsTheBarOnItsRow) {
    MakeFileBytes("C:\\ARC.ZEB", ArchiveBytes("note", {Entry("ONE", "TXT", 10, 10)}));
    const struct {
        std::string_view focused;
        KeySpec open;
        std::string_view typed;
    } cases[] = {
        {"F3.TXT", ShiftFKey(8), "f3.txt\r"},   // the file editor, on the focused file
        {"F4.TXT", ShiftFKey(8), "neu.txt\r"},  // a new file adds a row above the bar
        {"ARC.ZEB", AltFKey(8), ""},            // the archive comment editor
    };
    // The cases share one disk, so NEU.TXT from the second is still there in the third. The bar is
    // compared by file name, since a new row above it shifts its index.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        Start();
        tui::ScriptedInput script(*app);
        Focus(c.focused);
        script.key(Key(c.open)).Type(c.typed).key(kEsc).Then([&] {
            EXPECT_FALSE(app->ViewerMode());
            const std::string* row = app->directoryWindow().FocusedRow();
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(rowFileName(*row), c.focused);
        });
        app->Run();
        app.reset();
    }
}

TEST_F(FileCommands, AUtf8FileIsShownAndEditedThroughCodePage437AndSavedAsUtf8) {
    // In UTF-8 ü is C3 BC, ß is C3 9F and the line character is E2 94 80; in code page 437 they
    // are 81, E1 and C4. The screen checks expect the second form, the file check the first.
    MakeFileBytes("C:\\UTF.TXT",
                  "Gr\xC3\xBC\xC3\x9F"
                  "e \xE2\x94\x80\r\n");
    Start();
    tui::ScriptedInput script(*app);
    Focus("UTF.TXT");
    script.key(Key(ShiftFKey(7))).Then([&] {
        EXPECT_TRUE(app->ViewerMode());
        EXPECT_EQ(screen.Text(3, 2, 8), Utf8("Gr\x81\xE1"
                                             "e \xC4"));
    });
    script.key(kEsc).key(Key(ShiftFKey(8))).Type("utf.txt\r").Then([&] {
        EXPECT_EQ(screen.Text(3, 2, 8), Utf8("Gr\x81\xE1"
                                             "e \xC4"));
    });
    // The typed 84 is ä in the code page and must reach the disk as C3 A4, with the rest of the
    // line unchanged.
    script.Type("\x84 ").key(kF2).key(kEsc);
    app->Run();
    EXPECT_EQ(FileBytes("C:\\UTF.TXT"),
              "\xC3\xA4 Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x94\x80\r\n");
}

TEST_F(FileCommands, WhatTheEditorAndTheViewerCannotTakeWhole) {
    MakeFileBytes("C:\\EURO.TXT", "1 \xE2\x82\xAC\r\n");
    // Ctrl+Z (1A) goes to index 100, so 100 of the 21504 bytes come before it, as the viewer's
    // message must say.
    std::string binary(21504, '\x90');
    binary[2] = '\n';
    binary[100] = '\x1A';
    MakeFileBytes("C:\\BIN.DAT", binary);
    MakeFileBytes("C:\\HUGE.TXT", "");
    // resize_file works on the host system and needs the host path. The new size is 16777217, one
    // byte above the limit named in the message.
    const std::optional<std::string> huge = os::HostPathOfDos("C:\\HUGE.TXT");
    ASSERT_TRUE(huge);
    std::filesystem::resize_file(*huge, tui::kMaxEditorFile + 1);  // sparse: nothing is read
    Start();
    tui::ScriptedInput script(*app);
    // Characters code page 437 has no place for: view only, with a word.
    script.key(Key(ShiftFKey(8))).Type("euro.txt\r").Then([&] {
        EXPECT_TRUE(
            ShowsMessage("Nur Ansicht: Zeichen, die Codepage 437 nicht kennt, stehen als ?"))
            << screen.Dump();
    });
    script.key(kEnter).Then([&] {
        // The edit command went through OpenInViewerInstead, so the viewer pointer is set and the
        // editor pointer is not.
        EXPECT_NE(app->directoryWindow().fileViewer, nullptr);
        EXPECT_EQ(app->directoryWindow().fileEditor, nullptr);
        EXPECT_EQ(screen.Text(3, 2, 4), "1 ?");
    });
    // Above the editor's limit: refused before reading.
    script.key(kEsc).key(Key(ShiftFKey(8))).Type("huge.txt\r").Then([&] {
        EXPECT_TRUE(
            ShowsMessage("Datei zu gro\xE1 f\x81r den Editor (h\x94"
                         "chstens 16777216 Bytes)"))
            << screen.Dump();
    });
    script.key(kEnter).Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        Focus("BIN.DAT");
    });
    // A Ctrl+Z in a binary: where the text stopped.
    script.key(Key(ShiftFKey(7))).Then([&] {
        EXPECT_TRUE(ShowsMessage("Anzeige endet nach 100 von 21504 Bytes (Zeichen Strg+Z)"))
            << screen.Dump();
    });
    script.key(kEnter).Then([&] { EXPECT_TRUE(app->ViewerMode()); });
    app->Run();
    // Showing ? in place of the euro sign must not change the file.
    EXPECT_EQ(FileBytes("C:\\EURO.TXT"), "1 \xE2\x82\xAC\r\n");
}

TEST_F(FileCommands, HelpShowsTheManualOrSaysItIsMissing) {
    Start();
    tui::ScriptedInput script(*app);
    script.key(Key(FKey(1))).Then([&] {
        EXPECT_TRUE(
            ShowsMessage("Kann D:\\ZEB\\MANUAL.DOC nicht \x94"
                         "ffnen."))
            << screen.Dump();
    });
    script.key(kEnter).Then([&] {
        EXPECT_FALSE(app->ViewerMode());
        // The manual appears while the shell is running; the second F1 finds it because ShowHelp
        // opens the path anew.
        MakeFileBytes("D:\\ZEB\\MANUAL.DOC", "ZEB Handbuch\r\n");
    });
    script.key(Key(FKey(1))).Then([&] {
        EXPECT_NE(app->helpViewer, nullptr);
        EXPECT_EQ(screen.Text(3, 2, 13), "ZEB Handbuch");
    });
    // The pointer must be cleared on closing, or it would still name a window that is gone.
    script.key(kEsc).Then([&] { EXPECT_EQ(app->helpViewer, nullptr); });
    app->Run();
}

TEST(Manual, NamesEveryMenuItemAndKeyOfTheShell) {
    std::string text;
    {
        // Binary mode keeps the \r bytes and the code page characters that are checked below.
        FILE* file = std::fopen(ZEB_SOURCE_DIR "/docs/MANUAL.DOC", "rb");
        ASSERT_NE(file, nullptr);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    // Code page 437 with DOS line ends, lines that fit the viewer.
    size_t lineStart = 0;
    // For "AB\r\n" at the very start, i is 3 at the line feed and the width i - 1 - lineStart is
    // 2. The ASSERT keeps text[i - 1] in range.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(text[i - 1], '\r') << "line end at " << i;
            EXPECT_LE(i - 1 - lineStart, 78u) << text.substr(lineStart, i - lineStart);
            lineStart = i + 1;
        }
    }
    EXPECT_EQ(text.find("\xC3\xA4"), std::string::npos);  // no UTF-8 "ä"
    EXPECT_NE(text.find("\x84"), std::string::npos);      // but the code page's
    // Drops ~ and the blanks at both ends, so " ~F~iles " gives "Files". For a blank label
    // find_first_not_of returns npos, which min turns into a valid start.
    const auto plain = [](std::string_view label) {
        std::string out;
        for (char c : label) {
            if (c != '~') out += c;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out.substr(std::min(out.find_first_not_of(' '), out.size()));
    };
    // Goes by the command table, so a command or key added there fails here until the manual names
    // it.
    for (const CommandRow& row : CommandTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(text.find(plain(row.label)), std::string::npos) << plain(row.label);
        if (!row.keyText.empty()) {
            EXPECT_NE(text.find(plain(row.keyText)), std::string::npos) << row.keyText;
        }
    }
    for (const MenuSpec& menu : MenuBarSpec())
        EXPECT_NE(text.find(plain(menu.label)), std::string::npos);
    // These words are listed by hand, not taken from a table, and the search heeds case.
    for (std::string_view word :
         {"Alt+Ins", "F12", "ZEB.CNF", "zebos.cnf", "printer file", "drive A:", "capacity",
          "MANUAL.DOC", "XTK.OVL", "rqstfZEB.&&&", "tmpaZEB.&&&", "Comment.&&&", "ZEBPRINT.TXT"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace zeb
