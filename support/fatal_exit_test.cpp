// fatal_exit_test.cpp — error texts, the fatal exits and the current output file.
#include "support/fatal_exit.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "os/files.h"
#include "os/process.h"
#include "os/screen.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using os::testing::HeadlessScreen;

// Checks the error texts literally and runs the exits as death tests, in which EXPECT_EXIT
// executes its block in a child process and compares exit code and error output. The output file
// tests map drive C to a temporary directory, so the parent can look afterwards at what the child
// erased or kept. Keys are queued beforehand because the windows wait for input. The pattern "^$"
// demands empty error output, while an empty pattern accepts whatever was written.
TEST(IoErrorText, PrefixJoinsTheTableText) {
    const struct {
        int code;
        std::string_view text;
    } cases[] = {
        {2, "IO Error Datei nicht gefunden"},
        {3, "IO Error Pfad nicht gefunden"},
        {4, "IO Error Zuviele Dateien offen"},
        {5, "IO Error Zugriff verweigert"},
        {6, "IO Error Ung\x81ltige Bearbeitung"},
        {7, "IO Error Speicherblock zerst\x94rt"},
        {8, "IO Error Ungen\x81gend Speicher"},
        {9, "IO Error Ung\x81ltige Speicherblockadresse"},
        {10, "IO Error Ung\x81ltige Umgebung"},
        {11, "IO Error Falsches Format"},
        {12, "IO Error Ung\x81ltiger Zugriffscode"},
        {13, "IO Error Ung\x81ltige Daten"},
        {15, "IO Error Ung\x81ltiges Laufwerk"},
        {18, "IO Error Keine weiteren Dateien"},
        {19, "IO Error Schreibversuch auf einer schreibgesch\x81tzten Disk"},
        {21, "IO Error Laufwerk nicht bereit"},
        {23, "IO Error Disketten-Datenfehler(CRC Fehler)"},
        {25, "IO Error Disketten-Fehler"},
        {26, "IO Error Unbekannter Diskettentype"},
        {27, "IO Error Sektor nicht gefunden"},
        {34, "IO Error Falsche Diskette"},
        {80, "IO Error Datei existiert"},
        {103, "IO Error Datei nicht offen"},
        {154, "IO Error CRC-Fehler"},
        {100, "IO ErrorUnbekannter Fehler"},  // the default text has no leading blank
        {0, "IO ErrorUnbekannter Fehler"},
        {14, "IO ErrorUnbekannter Fehler"},
        {150, "IO ErrorUnbekannter Fehler"},
        {-1, "IO ErrorUnbekannter Fehler"},
    };
    for (const auto& c : cases) {
        // The five default rows share one expected text, so only the traced code tells which of
        // them failed.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IoErrorText(c.code), c.text);
    }
}

// One blank ends the prefix and another begins a listed text; the default text for code 100 brings
// none, which leaves a single blank.
TEST(LauncherErrorText, HasTwoBlanksBeforeListedTexts) {
    EXPECT_EQ(LauncherErrorText(2), "IO Fehler  Datei nicht gefunden");
    EXPECT_EQ(LauncherErrorText(100), "IO Fehler Unbekannter Fehler");
}

// Both children end with code 1, so the error output is what tells them apart: empty when the
// queued keys satisfy the window, the end of input message when there are none.
TEST(IoErrorExitDeathTest, ShowsTheWindowWaitsForAKeyAndEndsWithCode1) {
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            screen.QueueKeys("\r\r");  // WaitKey drops the first
            IoErrorExit(2);
        },
        testing::ExitedWithCode(1), "^$");
    // Without a key the window waits, so the headless input ends it (with its message).
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            IoErrorExit(2);
        },
        testing::ExitedWithCode(1), "end of input");
}

// A window would also lead to exit code 1 here, through the end of the input, so the empty error
// output is the real proof that none was shown.
TEST(IoErrorExitDeathTest, AfterACriticalAbortNoWindowIsShown) {
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            SetCriticalAbort(true);
            IoErrorExit(152);  // no key queued: a window would wait and fail differently
        },
        testing::ExitedWithCode(1), "^$");
    // The flag set above changed only the child's memory. Clearing it here leaves the parent in a
    // known state for the tests that follow.
    SetCriticalAbort(false);
    EXPECT_FALSE(CriticalAbort());
}

class OutputFile : public testing::Test {
  protected:
    // Must stay declared before drives, since members are initialised in declaration order and the
    // drive map is built from this path.
    std::string root = os::testing::TempDir("output_file");
    os::testing::ScopedDrives drives{{'C', root}};

    // Gives the host path of a file on drive C, so that "OUT.BIN" stands for C:\OUT.BIN and the
    // checks can use std::filesystem directly.
    std::filesystem::path Host(std::string_view name) const {
        return std::filesystem::path(root) / name;
    }

    // Leaves the file open with three bytes in it, and the size check on WHOLE.BIN counts on that
    // number. The function returns void because the ASSERT macros need that.
    static void CreateWithBytes(os::File& file, std::string_view path) {
        ASSERT_EQ(os::Create(file, path), 0);
        const std::array<uint8_t, 3> bytes{1, 2, 3};
        ASSERT_EQ(os::Write(file, bytes).count, 3u);
    }
};

// KEEP.BIN is closed and never registered, so its survival shows that the exit erases the
// registered file and not whatever the program wrote. Two blanks are queued because WaitKey
// discards a key that is already pending and then reads another.
TEST_F(OutputFile, DiskFullExitErasesTheCurrentOutputFile) {
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            os::File keep;
            os::File out;
            CreateWithBytes(keep, "C:\\KEEP.BIN");
            os::Close(keep);
            CreateWithBytes(out, "C:\\OUT.BIN");
            ScopedOutputFile registered{out};
            screen.QueueKeys("  ");
            DiskFullExit();
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_FALSE(std::filesystem::exists(Host("OUT.BIN")));
    EXPECT_TRUE(std::filesystem::exists(Host("KEEP.BIN")));
}

// IoErrorExit does not touch the current output file itself; the erase comes from the exit action
// that os::Exit runs. The second child therefore calls os::Exit directly.
TEST_F(OutputFile, IoErrorExitAndAnyExitEraseARegisteredFile) {
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            os::File out;
            CreateWithBytes(out, "C:\\PART.BIN");
            ScopedOutputFile registered{out};
            screen.QueueKeys("  ");
            IoErrorExit(101);
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_FALSE(std::filesystem::exists(Host("PART.BIN")));
    // Exit code 0 does not make a file finished, only the end of its registration does. The path
    // is passed along because the file is already closed when it is registered.
    EXPECT_EXIT(
        {
            os::File out;
            CreateWithBytes(out, "C:\\PART2.BIN");
            os::Close(out);  // closed, but still unfinished under its name
            ScopedOutputFile registered(out, "C:\\PART2.BIN");
            os::Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(Host("PART2.BIN")));
}

// The inner block ends the registration before the exit, so the action is cancelled and the child
// finds nothing to erase.
TEST_F(OutputFile, AFinishedScopeKeepsTheFile) {
    os::File out;
    {
        CreateWithBytes(out, "C:\\DONE.BIN");
        ScopedOutputFile registered{out};
        os::Close(out);
    }
    EXPECT_EXIT(os::Exit(0), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::exists(Host("DONE.BIN")));
}

// The registration is still in scope when the second file is made under the same name. If the
// cancelled action were still in place, the exit in the child would erase that file.
TEST_F(OutputFile, CloseAndEraseEndsTheRegistration) {
    os::File out;
    CreateWithBytes(out, "C:\\ABORT.BIN");
    ScopedOutputFile registered{out};
    registered.CloseAndErase();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Host("ABORT.BIN")));
    CreateWithBytes(out, "C:\\ABORT.BIN");  // made again under the same name: kept
    os::Close(out);
    EXPECT_EXIT(os::Exit(0), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::exists(Host("ABORT.BIN")));
}

// Inside an EXPECT_EXIT block the comma in this type would split the macro's argument, as braces
// do not protect commas there.
constexpr std::array<uint8_t, 1> kOneByte{7};

TEST_F(OutputFile, WriteOrExitReturnsOnlyWhenEveryByteIsWritten) {
    os::File out;
    CreateWithBytes(out, "C:\\WHOLE.BIN");
    WriteOrExit(out, std::string_view("abc"));
    // A result of 0 has to return; otherwise this call would end the test process itself.
    CheckOrExit(0);
    os::Close(out);
    // Three bytes come from CreateWithBytes and three from "abc".
    EXPECT_EQ(std::filesystem::file_size(Host("WHOLE.BIN")), 6u);
    // Both children call os::Exit(0) after the write, so exit code 1 proves that WriteOrExit did
    // not return.
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            os::File part;
            CreateWithBytes(part, "C:\\SHORT.BIN");
            ScopedOutputFile registered{part};
            os::testing::ScopedFault full(os::testing::ScopedFault::Kind::DiskFullAfter, 3, 2);
            screen.QueueKeys("  ");
            WriteOrExit(part, std::string_view("abcd"));  // a short write: the disk is full
            os::Exit(0);
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_FALSE(std::filesystem::exists(Host("SHORT.BIN")));
    // This file is not registered, so the test looks at the exit code and the error output and not
    // at what remains on the disk.
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            os::File part;
            CreateWithBytes(part, "C:\\FAILED.BIN");
            os::testing::ScopedFault error(os::testing::ScopedFault::Kind::WriteError, 3);
            screen.QueueKeys("  ");
            WriteOrExit(part, std::span<const uint8_t>(kOneByte));
            os::Exit(0);
        },
        testing::ExitedWithCode(1), "^$");
}

// One key is enough here, unlike in the message window tests, because LauncherErrorExit reads at
// once and does not first discard a pending key.
TEST(LauncherErrorExitDeathTest, BlackWindowOneKeyExitCode1) {
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            screen.QueueKeys("\x1bOP");  // an extended key: both codes are read
            LauncherErrorExit(5);
        },
        testing::ExitedWithCode(1), "^$");
}

}  // namespace
}  // namespace zeb
