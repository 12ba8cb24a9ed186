// process_test.cpp — program execution and exit words, exit actions, own path, platform start.
#include "os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "os/config.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/memory.h"
#include "os/posix/host.h"
#include "os/testing/child_process.h"
#include "os/testing/testing.h"

namespace zeb::os {
namespace {

using testing::ScopedDrives;
using testing::TempDir;

// The mode 0755 is what lets Execute start the script; the words of the command tail reach the
// body as $1, $2 and so on.
void Script(const std::string& path, const std::string& body) {
    testing::WriteHostText(path, "#!/bin/sh\n" + body + "\n", 0755);
}

// Maps drive C: to a fresh host directory for each test. The member order matters: c is
// initialised before drives, which reads it.
class ExecuteTest : public ::testing::Test {
  protected:
    std::string c = TempDir("c");
    ScopedDrives drives{{'C', c}};
};

TEST_F(ExecuteTest, ExitWordCarriesTheExitCodeInTheLowByte) {
    Script(c + "/CHILD", "exit $1");
    // 0 and 255 are the ends of what the low byte can hold; a plain exit must leave the high byte
    // 0, so the whole word equals the code.
    for (const int code : {0, 1, 3, 255}) {
        SCOPED_TRACE(code);
        // Preset to a value no case expects, so a word that Execute left untouched fails the
        // comparison.
        uint16_t word = 0xFFFF;
        EXPECT_EQ(Execute("C:\\CHILD", std::to_string(code), word), 0);
        EXPECT_EQ(word, code);
    }
}

TEST_F(ExecuteTest, AChildKilledByASignalGivesANonZeroWord) {
    // $$ is the shell's own process id, so the started program itself dies by the signal and not a
    // child of it.
    Script(c + "/KILLED", "kill -TERM $$");
    uint16_t word = 0;
    EXPECT_EQ(Execute("C:\\KILLED", "", word), 0);
    // High byte 1 marks the end by a signal, the low byte holds its number: with SIGTERM as 15 the
    // word is 0x010F.
    EXPECT_EQ(word, 0x0100 | SIGTERM);
}

TEST_F(ExecuteTest, TheTailIsSplitOnBlanksAndTheDirectoryInherited) {
    std::filesystem::create_directories(c + "/WORK");
    // The quoted $@ keeps each argument whole and the brackets show its exact bounds. The output
    // goes to the script's working directory, so it is found in WORK only if the child inherited
    // that directory.
    Script(c + "/ARGS", "for a in \"$@\"; do echo \"[$a]\"; done > \"$(pwd)/ARGS.OUT\"");
    ASSERT_EQ(ChangeDirectory("C:\\WORK"), 0);
    uint16_t word = 1;
    // The lower-case path must still find ARGS. The two blanks after the first word must not yield
    // an empty argument, the trailing backslashes must survive, and \x84 (ä in code page 437) must
    // arrive as UTF-8.
    EXPECT_EQ(Execute("c:\\args", "C:\\WORK  C:\\ C:\\PROG\\ zebr \x84", word), 0);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(testing::ReadHostText(c + "/WORK/ARGS.OUT"),
              "[C:\\WORK]\n[C:\\]\n[C:\\PROG\\]\n[zebr]\n[ä]\n");
}

TEST_F(ExecuteTest, MissingOrUnrunnablePrograms) {
    uint16_t word = 7;
    EXPECT_EQ(Execute("C:\\NONE", "", word), kFileNotFound);
    // A missing directory on the way is told apart from a missing file in an existing one.
    EXPECT_EQ(Execute("C:\\NODIR\\NONE", "", word), kPathNotFound);
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // Execute looks at the file.
    std::ofstream(c + "/DATA.TXT") << "not a program";
    EXPECT_NE(Execute("C:\\DATA.TXT", "", word), 0);
    std::filesystem::create_directories(c + "/DIR");
    EXPECT_EQ(Execute("C:\\DIR", "", word), kAccessDenied);
}

TEST(ExitActions, RunNewestFirstThenExit) {
    // The block runs in a child process of the death test, so its exit actions and Exit do not
    // touch the test program. The pattern is anchored at both ends, so any output from the
    // cancelled action would break the match.
    EXPECT_EXIT(
        {
            AtExit([] { std::fputs("first", stderr); });
            const int id = AtExit([] { std::fputs("cancelled", stderr); });
            AtExit([] { std::fputs("second-", stderr); });
            CancelAtExit(id);
            Exit(3);
        },
        ::testing::ExitedWithCode(3), "^second-first$");
}

TEST(ExitActions, RunOnTermination) {
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(s);
        // The process must still die by the signal after its actions have run; an ordinary exit
        // with some code would not satisfy KilledBySignal.
        EXPECT_EXIT(
            {
                AtExit([] { std::fputs("cleaned", stderr); });
                raise(s);
            },
            ::testing::KilledBySignal(s), "cleaned");
    }
}

TEST(StandardOutput, Cp437BecomesUtf8) {
    ::testing::internal::CaptureStdout();
    // The literal is split because a hex escape takes every hex digit that follows: "\xE1e" would
    // be read as one escape.
    WriteStdout(
        "Gr\x94\xE1"
        "e ");
    WriteStdoutLine("\xC9\xCD\xBB");
    WriteStdoutLine();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Größe ╔═╗\n\n");
}

TEST(OwnPath, FromProcSelfExe) {
    const std::string exe = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_EQ(OwnHostDirectory(), exe.substr(0, exe.rfind('/')));
    // D: maps the host root, so it covers the program wherever it lies, while the temporary
    // directory on C: does not hold it.
    ScopedDrives drives{{'C', TempDir("c")}, {'D', "/"}};
    const std::string dos = OwnProgramPath();
    ASSERT_EQ(dos.substr(0, 3), "D:\\");
    // Mapping the path back avoids assuming how the host names are spelled in DOS form.
    EXPECT_EQ(HostPathOfDos(dos), exe);
}

TEST(Parameters, ComeBackInCp437) {
    char a0[] = "prog", a1[] = "C:\\WORK", a2[] = "Größe";
    char* argv[] = {a0, a1, a2, nullptr};
    host::RecordParameters(3, argv);
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(1), "C:\\WORK");
    EXPECT_EQ(ParamStr(2),
              "Gr\x94\xE1"
              "e");
    EXPECT_EQ(ParamStr(3), "");
}

// Each case in a forked child: the count is read once per program.
TEST(HostThreads, ACountFromTheEnvironmentElseOnePerCore) {
    // hardware_concurrency may return 0 when the number of cores is unknown; one thread is the
    // least.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // 256 is the highest count accepted; 257 falls back to the cores and is not cut down to 256.
    // "4x" and " 2" show that the entire value must be a number.
    const struct {
        const char* value;  // none: not set
        unsigned threads;
    } cases[] = {
        {nullptr, cores}, {"1", 1},      {"3", 3},      {"256", 256}, {"257", cores},
        {"0", cores},     {"-2", cores}, {"4x", cores}, {"", cores},  {" 2", cores},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        testing::ChildOptions options;
        options.input = testing::ChildInput::Null;
        const std::string item = std::string(kThreadsVariable) + "=" + (c.value ? c.value : "");
        if (c.value != nullptr) options.environment.push_back(item);
        const unsigned expected = c.threads;
        testing::StartedChild child(
            [&] {
                // The child inherits the environment of the test program, where the variable may
                // be set; removing it here changes only the child's copy.
                if (c.value == nullptr) ::unsetenv(std::string(kThreadsVariable).c_str());
                return HostThreads() == expected ? 0 : 1;
            },
            options);
        EXPECT_EQ(child.Wait().exitCode, 0);
    }
}

// A copy of this test program placed beside a zebos.cnf and started with ZEB_START_CHILD (see
// StartPlatform below) starts the platform and reports the configuration instead of testing.
class StartPlatformChild : public ::testing::Environment {
  public:
    // Runs before the first test. Without the variable it returns at once and the tests go ahead;
    // with it, Exit ends the process here.
    void SetUp() override {
        if (std::getenv("ZEB_START_CHILD") == nullptr) return;
        char name[] = "os_test";
        char* argv[] = {name, nullptr};
        StartPlatform(1, argv);
        const PlatformConfig& config = CurrentPlatformConfig();
        std::printf("C=%s A=%s/%u memory=%u\n", config.drives[2].hostRoot.c_str(),
                    config.drives[0].hostRoot.c_str(), config.drives[0].floppyCapacity, MemAvail());
        // Output to a pipe is buffered, so the line is pushed out before the process ends.
        std::fflush(stdout);
        Exit(0);
    }
};
// Initialising this variable registers the environment before main runs; the test framework owns
// the object and deletes it.
[[maybe_unused]] ::testing::Environment* const startPlatformChild =
    ::testing::AddGlobalTestEnvironment(new StartPlatformChild);

// The configuration is looked up beside the running executable, so a copy in its own directory
// gets its own file without disturbing the real program's.
testing::ChildResult RunCopyWithConfig(const std::string& configName, const std::string& config) {
    const std::string dir = TempDir("prog");
    const std::string copy = dir + "/os_test";
    testing::CopyProgram("/proc/self/exe", copy);
    std::ofstream(dir + "/" + configName) << config;
    // The environment runs first.
    return testing::RunChild(copy, {"--gtest_filter=Parameters.*"}, dir, {}, {"ZEB_START_CHILD=1"});
}

TEST(StartPlatform, ReadsZebosCnfBesideTheProgram) {
    const testing::ChildResult run = RunCopyWithConfig(
        "ZEBOS.CNF", "# test\ndrive c: /srv/cdrive\ndrive A: /mnt/a\nmemory 123456\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("C=/srv/cdrive A=/mnt/a/1457664 memory=123456"), std::string::npos)
        << run.out;
}

TEST(StartPlatform, ABadLineEndsTheProgramWithFileLineAndFault) {
    const testing::ChildResult run =
        RunCopyWithConfig("zebos.cnf", "memory 1\n\nprinter fax 1234\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("/zebos.cnf, line 3: \"printer command CMD\" or \"printer file PATH\" "
                           "expected\n"),
              std::string::npos)
        << run.err;
    // The report line is missing because StartPlatform ended the child before it could be printed.
    EXPECT_EQ(run.out.find("memory="), std::string::npos);
}

// A copy of this test program started with ZEB_CD_CHILD changes to that DOS directory and ends,
// as the shell does before the launcher starts the engine.
class ChangeDirectoryChild : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* target = std::getenv("ZEB_CD_CHILD");
        if (target == nullptr) return;
        char name[] = "os_test";
        char* argv[] = {name, nullptr};
        StartPlatform(1, argv);
        // 3 marks a failed change, distinct from the 1 with which StartPlatform ends on a bad
        // configuration.
        Exit(ChangeDirectory(target) == 0 ? 0 : 3);
    }
};
[[maybe_unused]] ::testing::Environment* const changeDirectoryChild =
    ::testing::AddGlobalTestEnvironment(new ChangeDirectoryChild);

class DirectoryHandback : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(c + "/SUB/DEEP");
        std::filesystem::create_directories(c + "/PROG");
        std::filesystem::copy_file("/proc/self/exe", c + "/PROG/OS_TEST");
        chmod((c + "/PROG/OS_TEST").c_str(), 0755);
        // The child gets the same drive table as the parent's ScopedDrives, so a DOS path means
        // the same host directory in both.
        std::ofstream(c + "/PROG/zebos.cnf") << "drive C: " << c << "\ndrive D: " << d << "\n";
    }
    void TearDown() override { unsetenv("ZEB_CD_CHILD"); }
    uint16_t RunChild(const char* target) {
        // Execute takes no environment, so the target is set in this process for the child to
        // inherit and removed afterwards, lest later children see it.
        setenv("ZEB_CD_CHILD", target, 1);
        uint16_t word = 0xFFFF;
        EXPECT_EQ(Execute("C:\\PROG\\OS_TEST", "", word), 0);
        unsetenv("ZEB_CD_CHILD");
        return word;
    }
    // Both directories must be declared before drives, whose initialiser uses them.
    std::string c = TempDir("c"), d = TempDir("d");
    ScopedDrives drives{{'C', c}, {'D', d}};
};

TEST_F(DirectoryHandback, TheChildsDirectoryStaysAfterItEnds) {
    ASSERT_EQ(ChangeDirectory("C:\\SUB"), 0);
    EXPECT_EQ(RunChild("DEEP"), 0);  // relative to the directory the child was given
    EXPECT_EQ(CurrentDirectory(), "C:\\SUB\\DEEP");
    // The host's working directory must follow too, not just the DOS one.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(c + "/SUB/DEEP"));
}

TEST_F(DirectoryHandback, ADriveChangeStaysAndTheOtherDriveKeepsItsDirectory) {
    ASSERT_EQ(ChangeDirectory("C:\\SUB"), 0);
    EXPECT_EQ(RunChild("D:\\"), 0);
    EXPECT_EQ(CurrentDrive(), kDriveD);
    // The child left C: by changing the drive, so C: keeps the directory set before the start.
    EXPECT_EQ(CurrentDirectory(kDriveC), "C:\\SUB");
}

TEST_F(DirectoryHandback, AFailedChangeLeavesTheParentWhereItWas) {
    ASSERT_EQ(ChangeDirectory("C:\\SUB"), 0);
    EXPECT_EQ(RunChild("C:\\NONE"), 3);
    EXPECT_EQ(CurrentDirectory(), "C:\\SUB");
}

}  // namespace
}  // namespace zeb::os
