// run_state_test.cpp — state records, restoring them, and zeb.cnf at the first start.
#include "shell/run_state.h"

#include <gtest/gtest.h>

#include "os/drives.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

// Checks both text forms of the run state, mostly against exact strings, so that column widths and
// letter positions are pinned down as well as values. Sample supplies a state in which the saved
// items differ from their defaults; an item lost on the way through the records would therefore
// show up as a default. The settings tests work on records in memory first and then on a real file
// on a temporary drive C.
RunState Sample() {
    RunState s;
    s.archiveName = "C:\\ARC\\TEST.ZEB";
    s.targetDirectory = "C:\\OUT";
    s.selectedCount = 3;
    s.selectedBytes = 123456;
    s.showHiddenSystem = 1;
    s.sortKey = 5;
    s.sortDescending = 1;
    s.directoryFocus = 12;
    s.archiveFocus = 4;
    s.twoColumns = 2;
    s.method = 2;
    s.deleteAfterArchiving = true;
    s.queryOnOverwrite = false;
    s.archiveWindowOpen = true;
    s.password = "secret";
    s.commentFile = "C:\\NOTE.TXT";
    s.fileMask = "*.TXT";
    return s;
}

TEST(StateRecords, RecordsTwoToEightCarryEveryItem) {
    const auto records = HeaderRecords(StateHeader(Sample(), "quit"));
    EXPECT_EQ(records[0], "quit");
    EXPECT_EQ(records[1], "C:\\ARC\\TEST.ZEB");
    EXPECT_EQ(records[2], "C:\\OUT");
    // The count takes 5 columns, the byte total 9 and the six remaining numbers 5 each, 44 in all.
    EXPECT_EQ(records[3], "    3   123456    1    5    1   12    4    2");
    // "l" is method 2 and "d" stands at position 3. Position 5 is blank because the overwrite
    // question is off, and "o" at 7 marks the open archive window.
    EXPECT_EQ(records[4], "l d   o");
    EXPECT_EQ(records[5], "secret");
    EXPECT_EQ(records[6], "C:\\NOTE.TXT");
    EXPECT_EQ(records[7], "*.TXT");
}

TEST(StateRecords, ClosedArchiveWindowSavesFocusZeroAndNoLetter) {
    RunState s = Sample();
    s.archiveWindowOpen = false;
    s.queryOnOverwrite = true;
    s.deleteAfterArchiving = false;
    s.method = 3;
    const auto records = HeaderRecords(StateHeader(s, "reset"));
    // Archive focus starts at offset 5 + 9 + 4 * 5 = 34. The state still holds 4 there, so the 0
    // comes from the closed window.
    EXPECT_EQ(records[3].substr(34, 5), "    0");
    EXPECT_EQ(records[4], "n   q  ");
}

TEST(StateRecords, AByteTotalBeyondNineDigitsKeepsTheColumns) {
    RunState s = Sample();
    // Ten digits, yet still within int32_t, so it is the nine-column field that needs protecting.
    s.selectedBytes = 2000000000;
    const auto records = HeaderRecords(StateHeader(s, "add"));
    EXPECT_EQ(records[3].size(), 44u);
    // fileTypes directly follows the byte total and would be the first field misread if the total
    // grew wider.
    EXPECT_EQ(ParseNumbersRecord(records[3]).fileTypes, 1);
}

TEST(StateRecords, RestoreGivesBackWhatWasSaved) {
    const RunState saved = Sample();
    RunState restored;
    // Goes through the text records, not just the header structure, so losses in formatting or
    // parsing are caught too.
    RestoreState(restored, ParseHeaderRecords(HeaderRecords(StateHeader(saved, "add"))));
    EXPECT_EQ(restored.archiveName, saved.archiveName);
    // The drive is not in the records; 3 is worked out again from the "C:" of the archive name.
    EXPECT_EQ(restored.archiveDrive, 3);
    EXPECT_EQ(restored.targetDirectory, saved.targetDirectory);
    EXPECT_EQ(restored.selectedCount, 3);
    EXPECT_EQ(restored.selectedBytes, 123456);
    EXPECT_EQ(restored.showHiddenSystem, 1);
    EXPECT_EQ(restored.fileAttributes, 0x27);
    EXPECT_EQ(restored.sortKey, 5);
    EXPECT_EQ(restored.sortDescending, 1);
    EXPECT_EQ(restored.directoryFocus, 12);
    EXPECT_EQ(restored.archiveFocus, 4);
    EXPECT_EQ(restored.twoColumns, 2);
    EXPECT_EQ(restored.method, 2);
    EXPECT_TRUE(restored.deleteAfterArchiving);
    EXPECT_FALSE(restored.queryOnOverwrite);
    EXPECT_TRUE(restored.archiveWindowOpen);
    EXPECT_EQ(restored.password, "secret");
    EXPECT_EQ(restored.commentFile, "C:\\NOTE.TXT");
    EXPECT_EQ(restored.fileMask, "*.TXT");
}

TEST(StateRecords, HostileValuesAreTamed) {
    RequestHeader h;
    h.numbers.sortOrder = 99;
    h.numbers.sortDirection = 7;
    h.numbers.columnFlags = 255;
    h.options.methodLetter = 'x';
    h.password = "fifteen-chars!!";
    RunState s;
    RestoreState(s, h);
    // 99 lies outside 0..6 and becomes 0, any nonzero direction becomes 1, 255 & 3 leaves 3, and
    // the unknown letter gives method 3. The 15-character password is cut to 12.
    EXPECT_EQ(s.sortKey, 0);
    EXPECT_EQ(s.sortDescending, 1);
    EXPECT_EQ(s.twoColumns, 3);
    EXPECT_EQ(s.method, 3);
    EXPECT_EQ(s.password, "fifteen-char");
}

TEST(Settings, RecordsOfASave) {
    RunState s;
    s.method = 2;
    s.queryOnOverwrite = true;
    s.deleteAfterArchiving = false;
    s.sortKey = 1;
    s.twoColumns = 3;
    const auto records = SettingsRecords(s);
    EXPECT_EQ(records[0], "    0    1    0    3");
    EXPECT_EQ(records[1], "l   q");
    EXPECT_EQ(records[2], "");
    EXPECT_EQ(records[3], "*.*");
}

TEST(Settings, ApplyReadsLettersAtTheirPositions) {
    // The blank at position 5 of "m d  " turns the overwrite question off, and the 16-character
    // password is longer than the limit of 12.
    const std::string records[] = {"    1    6    1    1", "m d  ", "oldpassword12345", "*.DOC"};
    RunState s;
    ApplySettingsRecords(s, records, 4);
    EXPECT_EQ(s.showHiddenSystem, 1);
    EXPECT_EQ(s.fileAttributes, 0x27);
    EXPECT_EQ(s.sortKey, 6);
    EXPECT_EQ(s.sortDescending, 1);
    EXPECT_EQ(s.twoColumns, 1);
    EXPECT_EQ(s.method, 4);
    EXPECT_TRUE(s.deleteAfterArchiving);
    EXPECT_FALSE(s.queryOnOverwrite);
    EXPECT_EQ(s.password, "oldpassword1");
    EXPECT_EQ(s.fileMask, "*.DOC");
    // Two records only, so password and file mask are not touched.
    const std::string other[] = {"", "X"};
    RunState t;
    ApplySettingsRecords(t, other, 2);
    EXPECT_EQ(t.method, 3);  // an unknown letter keeps the default
    // "X" does not reach position 5, which counts as off even though the default is on.
    EXPECT_FALSE(t.queryOnOverwrite);
    EXPECT_EQ(t.fileMask, "*.*");
}

TEST(Settings, LoadFromTheProgramDirectoryOrKeepTheDefaults) {
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("shell-cnf")}};
    ASSERT_EQ(os::MakeDirectory("C:\\ZEB"), 0);
    // No settings file exists yet, so this load fails at opening and has to leave every default in
    // place.
    RunState missing;
    missing.programDirectory = "C:\\ZEB\\";
    loadSettings(missing);
    EXPECT_EQ(missing.method, 3);
    EXPECT_TRUE(missing.queryOnOverwrite);
    EXPECT_EQ(missing.fileMask, "*.*");
    EXPECT_EQ(missing.fileAttributes, 0x21);
    EXPECT_EQ(missing.sortKey, 0);
    EXPECT_EQ(missing.twoColumns, 0);

    os::File file;
    // Created in capitals while the loader asks for "zeb.cnf", so the test relies on file names
    // being matched without regard to case.
    ASSERT_EQ(os::Create(file, "C:\\ZEB\\ZEB.CNF"), 0);
    for (std::string_view r : {"    0    2    0    1", "f    ", "pw"})
        ASSERT_EQ(WriteTextRecord(file, r), 0);
    // Closed before loading, so that the loader opens a finished file.
    ASSERT_EQ(os::Close(file), 0);
    RunState loaded;
    loaded.programDirectory = "C:\\ZEB\\";
    loadSettings(loaded);
    // "f" stands for method 1, and the blanks after it switch off the overwrite question that was
    // on by default.
    EXPECT_EQ(loaded.method, 1);
    EXPECT_FALSE(loaded.queryOnOverwrite);
    EXPECT_EQ(loaded.sortKey, 2);
    EXPECT_EQ(loaded.twoColumns, 1);
    EXPECT_EQ(loaded.password, "pw");
    EXPECT_EQ(loaded.fileMask, "*.*");  // no fourth record
}

}  // namespace
}  // namespace zeb
