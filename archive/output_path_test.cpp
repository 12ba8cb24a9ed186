// output_path_test.cpp — output paths stay below the target directory.
#include "archive/output_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/drives.h"
#include "os/files.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

// Fills the fixed header fields and silently cuts a name at 8 characters and an extension at 3. A
// name that is too long therefore cannot be tested through this helper; the length rule is
// exercised with a stored path component instead.
EntryHeader Named(std::string_view name, std::string_view extension) {
    EntryHeader header;
    for (size_t i = 0; i < name.size() && i < 8; ++i) header.name[i] = name[i];
    for (size_t i = 0; i < extension.size() && i < 3; ++i) header.extension[i] = extension[i];
    return header;
}

// The stored path SUB without a final backslash is one last component: the search finds no
// separator, the whole rest is taken and the loop ends. V1.0 passes because it splits at its dot
// into name V1 and extension 0. An empty target gets no backslash, so the result stays relative.
TEST(PlanOutput, JoinsTargetStoredPathAndName) {
    const struct {
        std::string_view target, stored, name, extension, path;
    } cases[] = {
        {"C:\\OUT", "", "README", "TXT", "C:\\OUT\\README.TXT"},
        {"C:\\OUT\\", "", "README", "", "C:\\OUT\\README"},  // no trailing dot
        {"C:\\", "SUB\\", "A", "B", "C:\\SUB\\A.B"},
        {"C:\\OUT", "SUB\\DEEP\\", "A", "B", "C:\\OUT\\SUB\\DEEP\\A.B"},
        {"C:\\OUT", "SUB", "A", "B", "C:\\OUT\\SUB\\A.B"},  // a path without its final backslash
        {"C:\\OUT", "V1.0\\", "A", "", "C:\\OUT\\V1.0\\A"},
        {"", "", "A", "", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const OutputPlan plan = PlanOutput(c.target, c.stored, Named(c.name, c.extension));
        EXPECT_EQ(plan.check, OutputCheck::Ok);
        EXPECT_EQ(plan.path, c.path);
    }
}

// The name is checked before the stored path, so the path cases carry a valid name and the name
// cases an empty path; otherwise BadName would hide BadPath. A component is refused on its own,
// without resolving the path. For "..", the split at the first dot leaves an empty name part,
// which is invalid.
TEST(PlanOutput, RefusesEveryWayOutOfTheTarget) {
    const struct {
        std::string_view stored, name, extension;
        OutputCheck check;
    } cases[] = {
        {"..\\", "EVIL", "TXT", OutputCheck::BadPath},
        {"SUB\\..\\..\\", "EVIL", "TXT", OutputCheck::BadPath},
        {".\\", "A", "", OutputCheck::BadPath},
        {"\\ETC\\", "A", "", OutputCheck::BadPath},     // absolute
        {"SUB\\\\X\\", "A", "", OutputCheck::BadPath},  // empty component
        {"C:\\WINDOWS\\", "A", "", OutputCheck::BadPath},
        {"C:", "A", "", OutputCheck::BadPath},
        {"SUB/../../", "A", "", OutputCheck::BadPath},  // the host separator
        {"S*B\\", "A", "", OutputCheck::BadPath},
        {"SUB.\\", "A", "", OutputCheck::BadPath},
        {"TOOLONGNAME\\", "A", "", OutputCheck::BadPath},
        {"A B\\", "A", "", OutputCheck::BadPath},
        {"", "..", "", OutputCheck::BadName},
        {"", ".", "", OutputCheck::BadName},
        {"", "", "TXT", OutputCheck::BadName},
        {"", "*", "*", OutputCheck::BadName},
        {"", "A?", "TXT", OutputCheck::BadName},
        {"", "A", "T/X", OutputCheck::BadName},
        {"", "A:", "", OutputCheck::BadName},
        {"", "A\r\n", "", OutputCheck::BadName},
        {"", "A\\B", "", OutputCheck::BadName},
        {"", "A.B", "", OutputCheck::BadName},
        {"", "A", ".", OutputCheck::BadName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "|" + std::string(c.name));
        EXPECT_EQ(PlanOutput("C:\\OUT", c.stored, Named(c.name, c.extension)).check, c.check);
    }
}

TEST(PlanOutput, RefusesAPathThatWouldBeCut) {
    const std::string target = "C:\\" + std::string(60, 'T').substr(0, 8) + "\\" +
                               std::string(8, 'U') + "\\" + std::string(8, 'V') + "\\" +
                               std::string(8, 'W') + "\\" + std::string(8, 'X');
    // target is 47 characters; a stored path of three 8-character levels makes 74, the name 12
    const std::string stored = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\";
    // The joining backslash after the target counts too: 47 + 1 + 27 + 1 gives 76, within the
    // limit of 79.
    const OutputPlan fits = PlanOutput(target, stored, Named("N", ""));
    EXPECT_EQ(fits.check, OutputCheck::Ok);
    EXPECT_LE(fits.path.size(), kMaxPath);
    // The same folders with a 12-character name give 75 + 12 = 87, so the plan is refused rather
    // than shortened.
    EXPECT_EQ(PlanOutput(target, stored, Named("NAMENAME", "EXT")).check, OutputCheck::TooLong);
}

TEST(ScreenText, ControlCharactersCannotMoveTheCursor) {
    EXPECT_EQ(ScreenText("A\rB\nC\aD\x1b"), "A?B?C?D?");
    // Bytes from 0x80 up must survive: the comparison is made unsigned, since a signed char of
    // 0x84 would be negative and count as a control character.
    EXPECT_EQ(ScreenText("\x84rger"), "\x84rger");
}

// Maps drive C to a temporary directory, so results can be checked through the host's file system.
// root must stay declared before drives, whose initializer reads it.
class OutputFolders : public testing::Test {
  protected:
    std::string root = os::testing::TempDir("output_folders");
    os::testing::ScopedDrives drives{{'C', root}};
};

TEST_F(OutputFolders, CreatesEachMissingLevel) {
    ASSERT_TRUE(CreateOutputFolders("C:\\", {"SUB", "DEEP"}));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/SUB/DEEP"));
    // MORE is missing, so the shortcut for a complete path does not apply; the loop passes over
    // SUB and DEEP and makes only the last level.
    ASSERT_TRUE(CreateOutputFolders("C:\\", {"SUB", "DEEP", "MORE"}));  // levels that exist
    EXPECT_TRUE(std::filesystem::is_directory(root + "/SUB/DEEP/MORE"));
}

TEST_F(OutputFolders, NeverGoesThroughASymbolicLinkOrAFile) {
    const std::string outside = os::testing::TempDir("output_folders_outside");
    std::filesystem::create_directory_symlink(outside, root + "/LINK");
    EXPECT_FALSE(CreateOutputFolders("C:\\", {"LINK", "SUB"}));
    // The false result alone would not show that nothing was made through the link before the
    // refusal.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    // The temporary stream closes at the end of this statement, so the file exists before the call
    // below.
    std::ofstream(root + "/PLAIN") << "x";
    EXPECT_FALSE(CreateOutputFolders("C:\\", {"PLAIN", "SUB"}));
}

}  // namespace
}  // namespace zeb
