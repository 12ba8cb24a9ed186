// editor_test.cpp — the editor: editing keys, F2 saves, closing discards, large files.
#include "shell/tui/editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "os/dos.h"
#include "os/files.h"
#include "shell/tui/scripted_input.h"
#include "shell/tui/status_line.h"
#include "shell/tui/testing/tui_fixture.h"
#include "shell/tui/text_viewer.h"

namespace zeb::tui {
namespace {

using testing::TuiTest;

// Binary mode leaves CR LF pairs as they are, so the tests can compare line ends byte for byte. A
// file that cannot be opened reads as an empty string.
std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before an editor opens the file. An existing file is replaced.
void WriteHost(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Mounts a host directory as drive C:, so a test prepares and checks a file through its host path
// while the editor uses its DOS path. The member order matters: drives is built from dir, so dir
// has to be declared first.
class EditorTest : public TuiTest {
  protected:
    EditorTest() : dir(os::testing::TempDir("editor")), drives{{'C', dir}} {}
    // The desktop takes ownership of the window. The returned pointer is good only until the
    // window is closed or destroyed.
    EditorWindow* open(const std::string& name) {
        return app.desktop().insert(
            std::make_unique<EditorWindow>(Rect{0, 0, 80, 23}, "C:\\" + name));
    }
    void key(uint8_t code, uint8_t scan, uint8_t shift = 0) { Press({code, scan, shift}); }
    std::string dir;
    os::testing::ScopedDrives drives;
};

TEST_F(EditorTest, TypingJoiningSplittingThenF2SavesTheFile) {
    WriteHost(dir + "/A.TXT", "one\r\ntwo\r\n");
    EditorWindow* w = open("A.TXT");
    ASSERT_TRUE(w->Valid());
    TypeText("x");  // xone
    key(0, kScanDown);
    key(0, kScanEnd);
    TypeText("!");  // two!
    key(0, kScanHome);
    // At column 0 Backspace removes the line break in front of the cursor, which stays at the
    // seam, column 4. Two steps right take it to column 6, where Enter splits the line.
    key(8, kScanBackspace);  // joins: xonetwo!
    key(0, kScanRight);
    key(0, kScanRight);
    key(13, kScanEnter);  // splits after "xonetw"
    key(0, kScanCtrlEnd);
    key(0, kScanDel);  // at the very end: nothing
    EXPECT_TRUE(w->editor().modified);
    // The CR LF at the end of the file counts as the start of a further, empty line. Joining the
    // lines with CR LF on saving therefore gives back exactly one line end after "o!".
    EXPECT_EQ(w->editor().Lines(), (std::vector<std::string>{"xonetw", "o!", ""}));
    app.Redraw();
    // Text counts rows and columns from 1 and includes the last column, so this is the single cell
    // at column 2, in the row just above the status line's place.
    EXPECT_EQ(Text(24, 2, 2), "*");
    key(0, kScanF2);
    EXPECT_EQ(ReadHost(dir + "/A.TXT"), "xonetw\r\no!\r\n");
    EXPECT_FALSE(w->editor().modified);
}

TEST_F(EditorTest, ClosingDiscardsWhatWasNotSaved) {
    WriteHost(dir + "/A.TXT", "keep");
    EditorWindow* w = open("A.TXT");
    bool closed = false;
    w->onClose = [&](Window&) { closed = true; };
    TypeText("lost ");
    // close() asks nothing; the question belongs to MayClose(). The window has left the desktop
    // afterwards, so w is not used again.
    w->close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(ReadHost(dir + "/A.TXT"), "keep");
    EXPECT_TRUE(app.desktop().Children().empty());
}

TEST_F(EditorTest, ClosingChangedTextAsksToSaveDiscardOrGoBack) {
    const struct {
        const char* answer;
        std::function<void(ScriptedInput&)> press;
        bool closes;
        std::string file;
    } cases[] = {
        {"Ja", [](ScriptedInput& s) { s.Alt('j'); }, true, "new keep"},
        {"Nein", [](ScriptedInput& s) { s.Alt('n'); }, true, "keep"},
        {"Esc", [](ScriptedInput& s) { s.key(27, 0x01); }, false, "keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        WriteHost(dir + "/A.TXT", "keep");
        EditorWindow* w = open("A.TXT");
        EXPECT_TRUE(w->MayClose());  // unchanged: no question
        TypeText("new ");
        // MayClose() returns only when its question is answered, so both the look at the screen
        // and the answering key are queued before the call. Remaining() being 0 afterwards proves
        // that the question really came up and took them.
        ScriptedInput script(app);
        script.Then([&] {
            EXPECT_NE(screen.Dump().find(Utf8("Ge\x84nderten Text speichern?")), std::string::npos)
                << screen.Dump();
        });
        c.press(script);
        EXPECT_EQ(w->MayClose(), c.closes);
        EXPECT_EQ(script.Remaining(), 0u);
        EXPECT_EQ(ReadHost(dir + "/A.TXT"), c.file);
        // Only a save clears the changed mark; "Nein" allows closing but leaves it set. The
        // std::string makes this a comparison of text rather than of pointers.
        EXPECT_EQ(w->editor().modified, c.answer != std::string("Ja"));
        // MayClose() only gives an answer and leaves the window standing, so it is removed here
        // before the next case opens the file afresh.
        app.desktop().Destroy(w);
    }
}

TEST_F(EditorTest, OverwriteModeTabsAndDeleteJoin) {
    WriteHost(dir + "/B.TXT", "abc\nde");
    EditorWindow* w = open("B.TXT");
    // Ins switches to overwriting, so XY replaces ab instead of pushing it to the right.
    key(0, kScanIns);
    TypeText("XY");  // XYc
    key(0, kScanEnd);
    key(0, kScanDel);  // XYcde
    key(0, kScanHome);
    key(9, kScanTab);  // tab inserted (overwrite replaces X)
    EXPECT_EQ(w->editor().Lines(), (std::vector<std::string>{"\tYcde"}));
    app.Redraw();
    // Columns 2 to 13 are 12 cells: eight blanks for the tab, then the four letters.
    EXPECT_EQ(Text(3, 2, 13), "        Ycde");  // the tab shows to column 8
    // The cursor counts characters, not screen cells: behind the tab it is at 1, although it shows
    // eight cells in.
    EXPECT_EQ(w->editor().Cursor(), (Point{1, 0}));
    key(0, kScanF2);
    EXPECT_EQ(ReadHost(dir + "/B.TXT"), "\tYcde");  // LF style kept, no line end added
}

TEST_F(EditorTest, CursorKeysKeepTheColumnAndPagesMove) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
    WriteHost(dir + "/C.TXT", text);
    EditorWindow* w = open("C.TXT");
    Editor& e = w->editor();
    for (int i = 0; i < 6; ++i) key(0, kScanRight);
    key(0, kScanDown);
    EXPECT_EQ(e.Cursor(), (Point{6, 1}));
    key(0, kScanPgDn);
    // A page is 20 lines here. Cursor line and top line move by the same amount, 1 to 21 and 0 to
    // 20, so the cursor keeps its place in the window.
    EXPECT_EQ(e.Cursor(), (Point{6, 21}));
    EXPECT_EQ(e.TopLine(), 20);
    key(0, kScanCtrlEnd);
    EXPECT_EQ(e.Cursor(), (Point{0, 100}));
    key(0, kScanLeft);
    EXPECT_EQ(e.Cursor(), (Point{7, 99}));
    key(0, kScanCtrlHome);
    EXPECT_EQ(e.Cursor(), (Point{0, 0}));
    EXPECT_EQ(e.TopLine(), 0);
    key(0, kScanCtrlRight);
    EXPECT_EQ(e.Cursor(), (Point{5, 0}));
    key(0, kScanEnd);
    for (int i = 0; i < 80; ++i) TypeText("z");
    // The line is now 86 characters long, more than the 80 columns of the whole window.
    EXPECT_GT(e.LeftColumn(), 0);  // scrolled to keep the cursor visible
    EXPECT_FALSE(ReadHost(dir + "/C.TXT").empty());
}

TEST_F(EditorTest, NewFileStartsEmptyAndSaveCreatesIt) {
    EditorWindow* w = open("NEW.TXT");
    ASSERT_TRUE(w->Valid());
    // A missing file is no error, and an empty text still has one line for the cursor to stand in.
    EXPECT_EQ(w->editor().Lines(), (std::vector<std::string>{""}));
    TypeText("hi");
    app.Dispatch(Event::CommandEvent(cmSave));
    EXPECT_EQ(ReadHost(dir + "/NEW.TXT"), "hi");
}

TEST_F(EditorTest, AFailedSaveKeepsTheOldFileWhole) {
    const std::string old(5000, 'o');
    WriteHost(dir + "/A.TXT", old);
    EditorWindow* w = open("A.TXT");
    TypeText("new ");
    {
        // Each fault lasts only for its block, so the two failures stay apart and the last save
        // runs without either. With 5004 bytes to write, the disk fills up in the middle of the
        // text.
        os::testing::ScopedFault full{os::testing::ScopedFault::Kind::DiskFullAfter, 3, 1000};
        EXPECT_EQ(w->Save(), os::kDiskWriteError);
    }
    {
        os::testing::ScopedFault broken{os::testing::ScopedFault::Kind::WriteError, 3};
        EXPECT_NE(w->Save(), 0);
    }
    EXPECT_EQ(ReadHost(dir + "/A.TXT"), old);
    EXPECT_TRUE(w->editor().modified);
    // EDITZEB.&&& may not stay behind in the directory, neither after the failed saves nor after
    // the good one.
    EXPECT_FALSE(std::filesystem::exists(dir + "/EDITZEB.&&&"));
    EXPECT_EQ(w->Save(), 0);
    EXPECT_EQ(ReadHost(dir + "/A.TXT"), "new " + old);
    EXPECT_FALSE(std::filesystem::exists(dir + "/EDITZEB.&&&"));
}

TEST_F(EditorTest, AReadOnlyFileIsRefusedAndKept) {
    WriteHost(dir + "/RO.TXT", "keep");
    EditorWindow* w = open("RO.TXT");
    // The attribute is set after loading, so it is the save that meets it. A refusal must also
    // leave the attributes as they were.
    ASSERT_EQ(os::SetAttributes("C:\\RO.TXT", os::kAttrReadOnly | os::kAttrArchive), 0);
    TypeText("x");
    EXPECT_EQ(w->Save(), os::kAccessDenied);
    EXPECT_EQ(ReadHost(dir + "/RO.TXT"), "keep");
    uint8_t attributes = 0;
    EXPECT_EQ(os::GetAttributes("C:\\RO.TXT", attributes), 0);
    EXPECT_EQ(attributes, os::kAttrReadOnly | os::kAttrArchive);
    ASSERT_EQ(os::SetAttributes("C:\\RO.TXT", os::kAttrArchive), 0);
    EXPECT_EQ(w->Save(), 0);
    EXPECT_EQ(ReadHost(dir + "/RO.TXT"), "xkeep");
}

TEST_F(EditorTest, SaveCommandStaysEnabledWhileTheEditorIsFocused) {
    // The definition covers help context 150 alone, which the window is given below. The label is
    // split after \xe1 because a hex escape swallows the hex digits that follow, and "e" is one.
    app.SetStatusLine(std::make_unique<StatusLine>(
        Rect{0, 24, 80, 25},
        std::vector<StatusDef>{{150,
                                150,
                                {{"~Esc~ Schlie\xe1"
                                  "en",
                                  kKeyEsc, 139},
                                 {"~F2~ Speichern", Key{0, kScanF2}, cmSave}}}}));
    EditorWindow* w = open("D.TXT");
    w->helpContext = 150;
    // This turns cmSave off as well, so the check after typing passes only if handling the keys
    // with the editor focused turns it on again.
    DisableCommands(CommandSet::all());
    EnableCommand(139);
    TypeText("x");
    EXPECT_TRUE(CommandEnabled(cmSave));
    Event click;
    click.kind = Event::Kind::MouseDown;
    // Mouse positions count from 0 and Text from 1, so this is column 18 of row 25, the "2" of
    // "F2".
    click.mouse = {17, 24};  // "F2 Speichern"
    app.Dispatch(click);
    EXPECT_EQ(ReadHost(dir + "/D.TXT"), "x");
    EXPECT_EQ(Text(25, 2, 18), Utf8("Esc Schlie\xe1"
                                    "en  F2"));
}

TEST_F(EditorTest, LargeFileLoadsEditsAndSavesWhole) {
    std::string big;
    // With a five-digit number a line takes 34 bytes, so the text comes to nearly 18000 lines.
    for (int i = 0; big.size() < 600000; ++i)
        big += "Zeile " + std::to_string(i) + " mit etwas Text darin\r\n";
    WriteHost(dir + "/BIG.TXT", big);
    EditorWindow* w = open("BIG.TXT");
    key(0, kScanCtrlEnd);
    TypeText("Ende");
    key(0, kScanCtrlHome);
    TypeText("Anfang ");
    key(0, kScanF2);
    EXPECT_EQ(ReadHost(dir + "/BIG.TXT"), "Anfang " + big + "Ende");
    EXPECT_GT(w->editor().Lines().size(), 17000u);
}

TEST_F(EditorTest, ReadTextLinesCutsAndEndsLikeADosText) {
    // CR LF, a lone CR and a lone LF each end a line, and Ctrl+Z ends the text. Its offset is 5
    // for the first line, 301 for the x line, 5 for "last" and 5 for "after", together 316.
    WriteHost(dir + "/V.TXT", std::string("a\tb\r\n") + std::string(300, 'x') +
                                  "\rlast\nafter\x1a"
                                  "hidden");
    std::vector<std::string> lines;
    TextRead read;
    ASSERT_EQ(ReadTextLines("C:\\V.TXT", lines, &read), 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a       b");
    EXPECT_EQ(lines[1], std::string(255, 'x'));
    EXPECT_EQ(lines[2], "last");
    EXPECT_EQ(lines[3], "after");
    EXPECT_EQ(read.longest, 255u);
    EXPECT_EQ(read.stoppedAt, 316u);  // where the Ctrl+Z is, with "hidden" behind it
    EXPECT_NE(ReadTextLines("C:\\MISSING.TXT", lines), 0);
}

}  // namespace
}  // namespace zeb::tui
