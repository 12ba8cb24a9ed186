// e2e_tmux_test.cpp — the whole system as a user works with it: the launcher started in a real
// terminal (tmux, 80x25) from a program directory of its own, driven by keys only. It packs with
// every method, opens, tests and extracts an archive, answers the overwrite question, edits an
// entry comment, deletes an entry, prints a listing, builds a multiple-volume archive on an
// emulated floppy and extracts it again changing "disks" at the prompts, saves the options and
// finds them after a restart, builds a self-extracting archive and runs it. Files, archives and
// screens are checked at every step; every wait polls the screen or the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "os/files.h"
#include "os/testing/testing.h"
#include "os/testing/tmux_session.h"

namespace zeb {
namespace {

namespace fs = std::filesystem;

using os::testing::ReadHostText;
using os::testing::ShellOutput;
using os::testing::ShellQuoted;
using os::testing::WriteHostText;

std::string TextFile(int lines, const std::string& word) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += word + " Zeile " + std::to_string(i) + ": Der schnelle braune Fuchs.\r\n";
    return text;
}

// One entry of an archive file as its header says.
struct Listed {
    std::string path, name;
    uint32_t original = 0, length = 0;
    uint8_t flags = 0;
    std::string comment;
};

// The entries of an archive on the host, read with the container's own walker; fails the
// test when the archive is damaged.
std::vector<Listed> ListHostArchive(const fs::path& archive,
                                    std::string* archiveComment = nullptr) {
    std::vector<Listed> entries;
    const std::string bytes = ReadHostText(archive);
    EXPECT_GE(bytes.size(), 12u) << archive;
    if (bytes.size() < 12) return entries;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(b[0], kSignature0);
    EXPECT_EQ(b[1], kSignature1);
    size_t at = 12 + GetLe16(b + 10);
    if (archiveComment != nullptr) *archiveComment = bytes.substr(12, GetLe16(b + 10));
    while (at < bytes.size()) {
        EXPECT_LE(at + kEntryHeaderSize, bytes.size()) << archive;
        if (at + kEntryHeaderSize > bytes.size()) break;
        const std::optional<EntryHeader> h =
            DecodeEntryHeader(std::span<const uint8_t, kEntryHeaderSize>(b + at, kEntryHeaderSize));
        EXPECT_TRUE(h.has_value()) << archive << " at " << at;
        if (!h || h->entryLength < kEntryHeaderSize || at + h->entryLength > bytes.size()) {
            ADD_FAILURE() << "damaged entry at " << at << " of " << archive;
            break;
        }
        Listed e;
        e.path = bytes.substr(at + kEntryHeaderSize, h->pathLength);
        e.name = EntryDisplayName(*h);
        e.original = h->uncompressedSize;
        e.length = h->entryLength;
        e.flags = h->flags;
        e.comment = bytes.substr(at + kEntryHeaderSize + h->pathLength, h->commentLength);
        entries.push_back(e);
        at += h->entryLength;
    }
    return entries;
}

std::vector<std::string> Names(const std::vector<Listed>& entries) {
    std::vector<std::string> names;
    for (const Listed& e : entries) names.push_back(e.path + e.name);
    return names;
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(os::testing::TmuxInstalled()) << "tmux is needed for this test";
        root = os::testing::TempDir("e2e");
        program = root / "prog";
        c = root / "c";
        floppy = root / "a";
        for (const fs::path& dir : {program, c, floppy, root / "disk1", root / "disk2",
                                    c / "DOCS" / "SUB", c / "OUT", c / "MVAOUT", root / "sfxout"})
            fs::create_directories(dir);
        for (const char* name : {"zeb", "MZEB.ovl", "RZEB.ovl", "XTK.OVL", "MANUAL.DOC"}) {
            const fs::path from = fs::path(ZEB_PROGRAM_DIR) / name;
            ASSERT_TRUE(fs::exists(from)) << from;
            fs::copy_file(from, program / name);
        }
        printer = root / "printer.txt";
        WriteHostText(program / "zebos.cnf",
                      "# the test's machine\n"
                      "drive C: " +
                          c.string() +
                          "\n"
                          "drive D: none\n"
                          "drive A: " +
                          floppy.string() +
                          " capacity 90000\n"
                          "drive P: " +
                          program.string() +
                          "\n"
                          "printer file " +
                          printer.string() + "\n");
        WriteHostText(c / "DOCS" / "A.TXT", TextFile(60, "Alpha"));
        WriteHostText(c / "DOCS" / "B.TXT", TextFile(30, "Beta"));
        WriteHostText(c / "DOCS" / "SUB" / "C.TXT", TextFile(10, "Gamma"));
        WriteHostText(c / "README.TXT", TextFile(100, "Lies mich"));
        std::mt19937 random(1996);
        std::string big(150000, '\0');
        for (char& ch : big) ch = static_cast<char>(random());
        WriteHostText(c / "BIG.BIN", big);

        status = root / "status";
        log = root / "pane.log";
        // The pane's shell stays after zeb ends, for the restart and the self-extractor.
        tmux = std::make_unique<os::testing::TmuxSession>(root.string());
        tmux->Start("cd " + ShellQuoted(c.string()) + " && " +
                    ShellQuoted((program / "zeb").string()) + "; echo $? > " +
                    ShellQuoted(status.string()) + "; exec sh");
        tmux->LogTo(log.string());
    }

    std::string Screen() { return tmux->Screen(); }
    void Keys(const std::string& keys) { tmux->Keys(keys); }
    void Type(const std::string& text) { tmux->Type(text); }
    bool Poll(const std::function<bool()>& condition) { return os::testing::Poll(condition); }
    bool WaitFor(const std::string& text) { return tmux->WaitFor(text); }
    bool WaitGone(const std::string& text) { return tmux->WaitGone(text); }
    // How often the text went to the terminal so far.
    size_t Logged(const std::string& text) {
        const std::string all = ReadHostText(log);
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    // Programs started in the terminal: each switches to the alternate screen once.
    size_t Starts() { return Logged("\x1b[?1049h"); }
    // The engine ran after startsBefore was taken and the shell is back on the screen, showing
    // the text.
    void WaitForShell(size_t startsBefore, const std::string& text) {
        ASSERT_TRUE(Poll([&] { return Starts() >= startsBefore + 2; })) << Screen();
        ASSERT_TRUE(WaitFor(text)) << Screen();
        ASSERT_TRUE(WaitFor("Alt+X Exit")) << Screen();
    }
    // Marks the directory DOCS (the first row: directories come first) and README.TXT.
    void MarkDocsAndReadme() {
        Keys("Home");
        Keys("Space");
        Keys("C-F9");
        ASSERT_TRUE(WaitFor("Select per willcards")) << Screen();
        Type("README.TXT");
        Keys("Enter");
        ASSERT_TRUE(WaitFor("Gew\u00e4hlte Datei: 4 ")) << Screen();
    }
    void ChooseMethod(char hotLetter, const std::string& item) {
        Keys("M-o");
        ASSERT_TRUE(WaitFor("Preferences")) << Screen();
        Keys("p");
        ASSERT_TRUE(WaitFor("Compression Method")) << Screen();
        Keys(std::string("M-") + hotLetter);
        ASSERT_TRUE(WaitFor("(\u2022) " + item)) << Screen();
        Keys("Enter");
        ASSERT_TRUE(WaitGone("Compression Method")) << Screen();
    }
    void ChangeDirectory(const std::string& to, const std::string& pathLine) {
        Keys("F5");
        ASSERT_TRUE(WaitFor("Verzeichnis wechseln")) << Screen();
        Type(to);
        Keys("Enter");
        ASSERT_TRUE(WaitFor(pathLine)) << Screen();
        ASSERT_TRUE(WaitGone("Verzeichnis wechseln")) << Screen();
    }

    fs::path root, program, c, floppy, printer, status, log;
    std::unique_ptr<os::testing::TmuxSession> tmux;
};

TEST_F(EndToEnd, AUsersSession) {
    ASSERT_TRUE(WaitFor("Inhaltsverzeichnis")) << Screen();
    ASSERT_TRUE(WaitFor("README   TXT")) << Screen();
    ASSERT_TRUE(WaitFor("Path C:\\")) << Screen();

    // Every method packs the same files into an archive of its own.
    const struct {
        char letter;
        std::string item, name;
    } methods[] = {{'s', "Super Fast compression", "Z0"},
                   {'f', "Fast compression", "Z1"},
                   {'l', "LessMem compression", "Z2"},
                   {'n', "Normal compression", "Z3"},
                   {'m', "Max compression", "Z4"}};
    const std::vector<std::string> packed = {"DOCS\\A.TXT", "DOCS\\B.TXT", "DOCS\\SUB\\C.TXT",
                                             "README.TXT"};
    for (const auto& m : methods) {
        SCOPED_TRACE(m.item);
        ASSERT_NO_FATAL_FAILURE(ChooseMethod(m.letter, m.item));
        ASSERT_NO_FATAL_FAILURE(MarkDocsAndReadme());
        Keys("F2");
        ASSERT_TRUE(WaitFor("Archiv Name")) << Screen();
        Type(m.name);
        const size_t n = Starts();
        Keys("Enter");
        ASSERT_NO_FATAL_FAILURE(WaitForShell(n, m.name + "       ZEB"));
        ASSERT_TRUE(WaitFor("Gew\u00e4hlte Datei: 0 ")) << Screen();
        const std::vector<Listed> entries = ListHostArchive(c / (m.name + ".ZEB"));
        EXPECT_EQ(Names(entries), packed);
        bool fixedTables = false;
        for (const Listed& e : entries) fixedTables |= (e.flags & EntryFlags::kFixedTables) != 0;
        EXPECT_EQ(fixedTables, m.letter == 's');
    }
    EXPECT_LT(fs::file_size(c / "Z4.ZEB"), fs::file_size(c / "Z0.ZEB"));

    // Test the Super Fast archive from the directory window: the whole archive.
    Keys("End");
    for (int i = 0; i < 4; ++i) Keys("Up");
    size_t n = Starts();
    Keys("M-F6");
    ASSERT_NO_FATAL_FAILURE(WaitForShell(n, "Z0       ZEB"));
    // The engine's screen is gone at once; what reached the terminal shows that it ran.
    EXPECT_EQ(Logged("Testing Integrity of Z0.ZEB"), 1u);

    // Open the Max archive: it is the last row.
    Keys("End");
    Keys("IC");
    ASSERT_TRUE(WaitFor("Archivinhalt")) << Screen();
    ASSERT_TRUE(WaitFor("Archiv C:\\Z4.ZEB")) << Screen();
    ASSERT_TRUE(WaitFor(" Total:     4 file(s)")) << Screen();

    // Test its marked entries; the window comes back.
    Keys("F9");
    ASSERT_TRUE(WaitFor("Gew\u00e4hlte Dateien: 4 ")) << Screen();
    n = Starts();
    Keys("M-F6");
    ASSERT_NO_FATAL_FAILURE(WaitForShell(n, "Archiv C:\\Z4.ZEB"));
    EXPECT_EQ(Logged("Testing Integrity of Z4.ZEB"), 1u);

    // Extract without paths into C:\OUT.
    Keys("F9");
    Keys("F6");
    ASSERT_TRUE(WaitFor("Where to put files")) << Screen();
    Type("C:\\OUT");
    n = Starts();
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(WaitForShell(n, "Archiv C:\\Z4.ZEB"));
    EXPECT_EQ(ReadHostText(c / "OUT" / "A.TXT"), ReadHostText(c / "DOCS" / "A.TXT"));
    EXPECT_EQ(ReadHostText(c / "OUT" / "B.TXT"), ReadHostText(c / "DOCS" / "B.TXT"));
    EXPECT_EQ(ReadHostText(c / "OUT" / "C.TXT"), ReadHostText(c / "DOCS" / "SUB" / "C.TXT"));
    EXPECT_EQ(ReadHostText(c / "OUT" / "README.TXT"), ReadHostText(c / "README.TXT"));

    // Extract with paths into the same directory: README.TXT is there already (and changed).
    WriteHostText(c / "OUT" / "README.TXT", "changed by hand");
    Keys("F9");
    Keys("F7");
    ASSERT_TRUE(WaitFor("Where to put files")) << Screen();
    Type("C:\\OUT");
    n = Starts();
    Keys("Enter");
    ASSERT_TRUE(WaitFor("README.TXT existiert. \u00dcberschreiben J/N ?")) << Screen();
    Keys("j");
    ASSERT_NO_FATAL_FAILURE(WaitForShell(n, "Archiv C:\\Z4.ZEB"));
    EXPECT_EQ(ReadHostText(c / "OUT" / "DOCS" / "A.TXT"), ReadHostText(c / "DOCS" / "A.TXT"));
    EXPECT_EQ(ReadHostText(c / "OUT" / "DOCS" / "SUB" / "C.TXT"),
              ReadHostText(c / "DOCS" / "SUB" / "C.TXT"));
    EXPECT_EQ(ReadHostText(c / "OUT" / "README.TXT"), ReadHostText(c / "README.TXT"));

    // An entry comment on README.TXT, the last row.
    Keys("End");
    Keys("M-F8");
    ASSERT_TRUE(WaitFor("F2 Speichern")) << Screen();
    Type("Zuerst lesen!");
    Keys("F2");
    Keys("Escape");
    ASSERT_TRUE(WaitGone("F2 Speichern")) << Screen();
    ASSERT_TRUE(WaitFor("...A  Y..")) << Screen();
    {
        const std::vector<Listed> entries = ListHostArchive(c / "Z4.ZEB");
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[3].comment, "Zuerst lesen!");
        EXPECT_EQ(entries[0].comment, "");
    }
    // View shows it.
    Keys("M-F7");
    ASSERT_TRUE(WaitFor("Zuerst lesen!")) << Screen();
    Keys("Escape");
    ASSERT_TRUE(WaitFor(" Total:     4 file(s)")) << Screen();

    // Delete DOCS\SUB\C.TXT (the third row) from the archive.
    Keys("Home");
    Keys("Down");
    Keys("Down");
    Keys("Space");
    ASSERT_TRUE(WaitFor("Gew\u00e4hlte Dateien: 1 ")) << Screen();
    Keys("C-F5");
    ASSERT_TRUE(WaitFor("L\u00f6sche gew\u00e4hlte Dateie(en)")) << Screen();
    Keys("M-j");
    ASSERT_TRUE(WaitFor(" Total:     3 file(s)")) << Screen();
    EXPECT_EQ(Names(ListHostArchive(c / "Z4.ZEB")),
              (std::vector<std::string>{"DOCS\\A.TXT", "DOCS\\B.TXT", "README.TXT"}));

    // Print the archive listing (to the printer file).
    Keys("C-F6");
    ASSERT_TRUE(WaitFor("Ist der Drcuekr bereit?")) << Screen();
    Keys("M-j");
    ASSERT_TRUE(Poll([&] {
        return ReadHostText(printer).find(" Total:     3 file(s)") != std::string::npos;
    })) << ReadHostText(printer);
    {
        const std::string printed = ReadHostText(printer);
        EXPECT_EQ(printed.rfind("\r\nZEB 2.3 File Compression Archiver Utility\r\n"
                                "Contents of ZEB Archive C:\\Z4.ZEB\r\n\r\n",
                                0),
                  0u)
            << printed;
        EXPECT_NE(printed.find("\r\n  README   TXT "), std::string::npos) << printed;
        EXPECT_NE(printed.find("  ...A  Y..\r\n"), std::string::npos) << printed;
    }
    Keys("S-IC");
    ASSERT_TRUE(WaitGone("Archivinhalt")) << Screen();
    ASSERT_TRUE(WaitFor("README   TXT")) << Screen();

    // A multiple-volume archive of BIG.BIN on the 90000-byte floppy A:.
    Keys("C-F9");
    ASSERT_TRUE(WaitFor("Select per willcards")) << Screen();
    Type("BIG.BIN");
    Keys("Enter");
    ASSERT_TRUE(WaitFor("Gew\u00e4hlte Datei: 1 ")) << Screen();
    Keys("M-F2");
    ASSERT_TRUE(WaitFor("Archiv Name")) << Screen();
    Type("A:\\SET");
    n = Starts();
    Keys("Enter");
    ASSERT_TRUE(WaitFor("N\u00e4chste Diskette A:\\SET.001")) << Screen();
    ASSERT_TRUE(fs::exists(floppy / "SET.ZEB"));
    fs::rename(floppy / "SET.ZEB", root / "disk1" / "SET.ZEB");  // the next disk goes in
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(WaitForShell(n, "README   TXT"));
    ASSERT_TRUE(fs::exists(floppy / "SET.001"));
    fs::rename(floppy / "SET.001", root / "disk2" / "SET.001");
    {
        const std::vector<Listed> first = ListHostArchive(root / "disk1" / "SET.ZEB");
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].flags & EntryFlags::kContinuesOnNext, EntryFlags::kContinuesOnNext);
        const std::vector<Listed> second = ListHostArchive(root / "disk2" / "SET.001");
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].flags & EntryFlags::kContinuesPrevious, EntryFlags::kContinuesPrevious);
    }

    // Extract it again from the first disk, changing disks at the prompt.
    fs::rename(root / "disk1" / "SET.ZEB", floppy / "SET.ZEB");
    ASSERT_NO_FATAL_FAILURE(ChangeDirectory("A:\\", "Path A:\\"));
    ASSERT_TRUE(WaitFor("SET      ZEB")) << Screen();
    Keys("Home");
    Keys("F8");
    ASSERT_TRUE(WaitFor("Where to put files")) << Screen();
    Type("C:\\MVAOUT");
    n = Starts();
    Keys("Enter");
    ASSERT_TRUE(WaitFor("N\u00e4chste Diskette A:\\SET.001  und Return f\u00fcr weiter"))
        << Screen();
    fs::rename(floppy / "SET.ZEB", root / "disk1" / "SET.ZEB");
    fs::rename(root / "disk2" / "SET.001", floppy / "SET.001");
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(WaitForShell(n, "Inhaltsverzeichnis"));
    EXPECT_EQ(ReadHostText(c / "MVAOUT" / "BIG.BIN"), ReadHostText(c / "BIG.BIN"));
    ASSERT_NO_FATAL_FAILURE(ChangeDirectory("C:\\", "Path C:\\"));

    // A self-extracting archive of DOCS.
    Keys("Home");
    Keys("Space");
    ASSERT_TRUE(WaitFor("Gew\u00e4hlte Datei: 3 ")) << Screen();
    Keys("M-F3");
    ASSERT_TRUE(WaitFor("SFX-Archiv Name")) << Screen();
    Type("SFX");
    n = Starts();
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(WaitForShell(n, "SFX      EXE"));
    EXPECT_EQ(ReadHostText(c / "SFX.EXE").substr(0, fs::file_size(program / "XTK.OVL")),
              ReadHostText(program / "XTK.OVL"));

    // LessMem as the method, saved to zeb.cnf.
    ASSERT_NO_FATAL_FAILURE(ChooseMethod('l', "LessMem compression"));
    Keys("M-o");
    ASSERT_TRUE(WaitFor("Preferences")) << Screen();
    Keys("a");
    ASSERT_TRUE(Poll([&] { return fs::exists(program / "ZEB.CNF"); }));
    ASSERT_TRUE(WaitGone("Preferences")) << Screen();
    Keys("M-x");
    ASSERT_TRUE(WaitFor("ZEB beendet.")) << Screen();
    ASSERT_TRUE(Poll([&] { return !ReadHostText(status).empty(); }));
    EXPECT_EQ(ReadHostText(status), "0\n");
    EXPECT_FALSE(fs::exists(c / "rqstfZEB.&&&"));
    EXPECT_EQ(ReadHostText(program / "ZEB.CNF").substr(80, 6), std::string("\x05l   q", 6));

    // A new run takes the saved options.
    fs::remove(status);
    Type(ShellQuoted((program / "zeb").string()) + "; echo $? > " + ShellQuoted(status.string()));
    Keys("Enter");
    ASSERT_TRUE(WaitFor("Inhaltsverzeichnis")) << Screen();
    Keys("M-o");
    ASSERT_TRUE(WaitFor("Preferences")) << Screen();
    Keys("p");
    ASSERT_TRUE(WaitFor("(\u2022) LessMem compression")) << Screen();
    Keys("Escape");
    ASSERT_TRUE(WaitGone("Compression Method")) << Screen();
    Keys("M-x");
    ASSERT_TRUE(Poll([&] { return !ReadHostText(status).empty(); }));
    EXPECT_EQ(ReadHostText(status), "0\n");

    // The self-extracting archive unpacks itself with its paths into the current directory.
    // Its platform file lies beside it and maps that directory as a drive of its own.
    WriteHostText(c / "zebos.cnf", "drive C: " + c.string() + "\ndrive D: none\ndrive S: " +
                                       (root / "sfxout").string() + "\n");
    Type("cd " + ShellQuoted((root / "sfxout").string()) + " && " +
         ShellQuoted((c / "SFX.EXE").string()));
    Keys("Enter");
    ASSERT_TRUE(WaitFor("Soll Entpackt werden J/n:")) << Screen();
    Keys("j");
    Keys("Enter");
    ASSERT_TRUE(WaitFor("Beliebige Taste f\u00fcr Ende")) << Screen();
    Keys("Enter");
    ASSERT_TRUE(Poll([&] { return fs::exists(root / "sfxout" / "DOCS" / "SUB" / "C.TXT"); }))
        << Screen() << ShellOutput("ls -lR " + ShellQuoted((root / "sfxout").string()));
    EXPECT_EQ(ReadHostText(root / "sfxout" / "DOCS" / "A.TXT"), ReadHostText(c / "DOCS" / "A.TXT"));
    EXPECT_EQ(ReadHostText(root / "sfxout" / "DOCS" / "SUB" / "C.TXT"),
              ReadHostText(c / "DOCS" / "SUB" / "C.TXT"));
}

}  // namespace
}  // namespace zeb
