// keyboard_test.cpp — DOS-style key reads, events, the headless backend's input end and log.
#include "os/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/headless_backend.h"
#include "os/screen.h"
#include "os/testing/testing.h"

namespace zeb::os {
namespace {

using testing::HeadlessScreen;

// Feeds terminal bytes to a headless screen and checks them as DOS-style reads and as events, then
// the exit at the end of input and the screen log. The key tests go through the free functions and
// their shared state; the log tests build their own backend on a pipe and call it directly.
TEST(ReadKey, ExtendedKeysGiveZeroThenTheScanCode) {
    HeadlessScreen screen;
    // The 3 in the second sequence is one plus the Alt bit 2, so the same final Q gives scan code
    // 0x69 instead of 0x3C. The lone Esc stands last because bytes after it could be taken for the
    // rest of a sequence.
    screen.QueueKeys("a\x1bOQ\x1b[1;3Q\r\x1b");
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_EQ(ReadKey(), 0);  // F2
    // True because the scan code of F2 is still owed; no new input is looked at.
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 0x3C);
    EXPECT_EQ(ReadKey(), 0);  // Alt+F2
    EXPECT_EQ(ReadKey(), 0x69);
    EXPECT_EQ(ReadKey(), '\r');
    EXPECT_TRUE(KeyPressed());  // the lone Esc at the end of the input
    EXPECT_EQ(ReadKey(), 27);
    EXPECT_FALSE(KeyPressed());
}

TEST(NextEvent, DeliversKeysAndMouseInOrder) {
    HeadlessScreen screen;
    screen.QueueKeys("x\x1b[<0;3;4M\x1b[2;2~");
    ASSERT_TRUE(KeyPressed());  // a peeked key is not lost
    std::optional<InputEvent> e = NextEvent(0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, (PcKey{'x', 0x2D}));
    e = NextEvent(0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, InputEvent::Kind::Mouse);
    EXPECT_EQ(e->mouse.column, 3);
    EXPECT_EQ(e->mouse.row, 4);
    e = NextEvent(10);
    ASSERT_TRUE(e);
    // Insert with modifier 2, one plus the Shift bit 1. The sequence does not tell which Shift was
    // held; the left one is reported.
    EXPECT_EQ(e->key, (PcKey{0, 0x52, kShiftLeft}));
    EXPECT_FALSE(NextEvent(0));
}

TEST(KeyPressedDeathTest, WaitingAfterTheInputEndedEndsTheProgram) {
    // The block runs in a child process, so the exit does not end the test run. The first ReadKey
    // takes the q, the second has nothing left to wait for.
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            screen.QueueKeys("q");
            ReadKey();
            ReadKey();
        },
        ::testing::ExitedWithCode(1), "end of input");
    // A framework loop that waits with a timeout would spin for ever: it ends too.
    EXPECT_EXIT(
        {
            HeadlessScreen screen;
            screen.QueueKeys("q");
            NextEvent(0);
            for (int i = 0; i < 2; ++i) NextEvent(50);  // the second wait ends the program
            std::exit(3);
        },
        ::testing::ExitedWithCode(1), "end of input");
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HeadlessBackend, ScreenLogAtEveryKeyWaitAndAtTheEnd) {
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("zeb_screenlog_" + std::to_string(getpid()));
    std::filesystem::remove(log);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    // With the write end closed, a read past the two bytes meets the end of input instead of
    // blocking.
    close(fds[1]);
    {
        HeadlessScreen screen;  // a clean model; the backend under test replaces its own
        HeadlessBackend backend(fds[0], log.string());
        PutText(1, 1, "Erste \x8E", 0x07);
        EXPECT_EQ(backend.NextEvent(-1)->key.code, 'a');
        EXPECT_EQ(backend.NextEvent(0)->key.code, 'b');  // a poll logs nothing
        PutText(1, 25, "Ende", 0x07);
        backend.Restore();
        backend.Restore();  // once only
    }
    close(fds[0]);
    const std::string text = ReadFile(log);
    std::filesystem::remove(log);
    const std::string separator = std::string(80, '=') + "\n";
    const std::string blank = std::string(80, ' ') + "\n";
    // Code 0x8E comes out as a UTF-8 Ä, two bytes but one column: 7 columns of text and 73 spaces
    // make 80.
    std::string first = "Erste Ä" + std::string(73, ' ') + "\n";
    for (int row = 2; row <= 25; ++row) first += blank;
    std::string last =
        first.substr(0, first.size() - blank.size()) + "Ende" + std::string(76, ' ') + "\n";
    // One screen from the wait for 'a', one from the first Restore.
    EXPECT_EQ(text, first + separator + last + separator);
}

TEST(HeadlessBackend, RepeatedWaitsWithoutAKeyLogOnce) {
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("zeb_screenlog2_" + std::to_string(getpid()));
    std::filesystem::remove(log);
    int fds[2];
    // The write end stays open through both waits, so they time out rather than meet the end of
    // input.
    ASSERT_EQ(pipe(fds), 0);
    {
        HeadlessScreen screen;
        HeadlessBackend backend(fds[0], log.string());
        EXPECT_FALSE(backend.NextEvent(1));
        EXPECT_FALSE(backend.NextEvent(1));
    }
    close(fds[0]);
    close(fds[1]);
    const std::string text = ReadFile(log);
    std::filesystem::remove(log);
    // One screen is 25 rows and a separator, each 80 characters and a newline: 2106 bytes. A
    // second copy would make 4212.
    EXPECT_EQ(text.size(), 26u * 81u);
}

}  // namespace
}  // namespace zeb::os
