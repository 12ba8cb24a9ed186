// request_file_test.cpp — records, fields and header records of the request file.
#include "engine/request_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "os/testing/testing.h"

namespace zeb {
namespace {

// Checks the record format from the inside out: single records and number fields, then the column
// layouts of the numbers and options records, then whole headers passed through a file. Expected
// records are mostly spelled out as literal strings, so a formatter and parser that drift together
// still fail. The in-memory tests need no setup; the disk tests share a fixture that maps drive C
// to a temporary host directory, which lets them inspect the resulting file directly.
TEST(RequestRecord, HoldsUpToSeventyNineCharacters) {
    const std::string exact(79, 'x');
    EXPECT_EQ(RecordText(MakeRecord(exact)), exact);
    EXPECT_EQ(MakeRecord(exact)[0], 79);
    EXPECT_EQ(RecordText(MakeRecord(exact + "yz")), exact);
    EXPECT_EQ(RecordText(MakeRecord("")), "");

    os::Record hostile{};
    hostile.fill('h');
    hostile[0] = 200;  // a length byte beyond the record
    // Exactly the 79 bytes after the length byte may come back; more would mean a read beyond the
    // record.
    EXPECT_EQ(RecordText(hostile), std::string(79, 'h'));
}

// The last four cases surround the 32-bit limits: 2147483647 is kept, one more gives 0, the same
// magnitude with a minus sign is kept, and a 14-digit number is dropped before the accumulator can
// grow large.
TEST(FieldValue, SkipsLeadingBlanksAndStopsAtOtherCharacters) {
    const struct {
        std::string_view record;
        size_t column, width;
        int32_t value;
    } cases[] = {
        {"   12", 1, 5, 12},
        {"    0", 1, 5, 0},
        {"     ", 1, 5, 0},
        {"12345678", 1, 5, 12345},  // the field ends at its width
        {"    1    2", 6, 5, 2},
        {"  -17", 1, 5, -17},
        {"  12ab", 1, 6, 12},
        {"abc", 1, 3, 0},
        {"1", 6, 5, 0},  // beyond the record
        {"2147483647", 1, 10, 2147483647},
        {"2147483648", 1, 10, 0},
        {"-2147483648", 1, 11, INT32_MIN},
        {"99999999999999", 1, 14, 0},
    };
    for (const auto& c : cases) {
        // Adds the record text to a failure message, since all cases share one expectation line.
        SCOPED_TRACE(c.record);
        EXPECT_EQ(FieldValue(c.record, c.column, c.width), c.value);
    }
}

TEST(NumbersRecord, FieldsStandInTheirColumns) {
    RequestNumbers n;
    n.fileCount = 3;
    // Nine digits fill the field completely, so no blank separates it from fileCount; the parser
    // has to go by column, not by spacing.
    n.byteTotal = 123456789;
    n.fileTypes = 3;
    n.sortOrder = 1;
    n.sortDirection = 1;
    n.directoryLine = 42;
    n.archiveLine = 7;
    n.columnFlags = 2;
    const std::string text = FormatNumbersRecord(n);
    EXPECT_EQ(text, "    3123456789    3    1    1   42    7    2");
    // The widths add up as 5 + 9 + 6 * 5 = 44.
    EXPECT_EQ(text.size(), 44u);
    EXPECT_EQ(ParseNumbersRecord(text), n);
    // This record ends after its second field, at column 14; the six fields beyond it must read as
    // 0.
    EXPECT_EQ(ParseNumbersRecord("    2     1000"),
              (RequestNumbers{.fileCount = 2, .byteTotal = 1000}));
}

TEST(OptionsRecord, LettersAtOddPositions) {
    const RequestOptions all{.methodLetter = 'm',
                             .deleteAfter = true,
                             .askBeforeOverwrite = true,
                             .archiveWindowOpen = true};
    EXPECT_EQ(FormatOptionsRecord(all), "m d q o");
    EXPECT_EQ(ParseOptionsRecord("m d q o"), all);
    EXPECT_EQ(FormatOptionsRecord(RequestOptions{}), "n      ");
    // Here 'd' sits at position 2 and 'q' at 4, so position 3 holds a blank and position 5 lies
    // past the end.
    const RequestOptions shifted = ParseOptionsRecord("nd q");  // letters must sit at 3 and 5
    EXPECT_FALSE(shifted.deleteAfter);
    EXPECT_FALSE(shifted.askBeforeOverwrite);
    // An empty record yields a blank method letter, not the struct's default 'n', so the expected
    // value has to name it.
    EXPECT_EQ(ParseOptionsRecord(""), (RequestOptions{.methodLetter = ' '}));
}

TEST(MethodLetters, UnknownLettersMeanNormal) {
    const struct {
        char letter;
        int method;
    } cases[] = {{'s', 0}, {'f', 1}, {'l', 2}, {'n', 3}, {'m', 4}, {'x', 3}, {'S', 3}, {' ', 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(MethodOfLetter(c.letter), c.method);
    }
    // Goes through all five methods in both directions, so the two lookups must agree.
    for (int m = 0; m < 5; ++m) EXPECT_EQ(MethodOfLetter(LetterOfMethod(m)), m);
    EXPECT_EQ(LetterOfMethod(9), 'n');
}

TEST(OffsetRecord, NineCharactersRightAligned) {
    EXPECT_EQ(OffsetRecord(12), "       12");
    // The value exceeds the signed 32-bit range yet must stay positive, and its ten digits are
    // written in full although the field is nine wide.
    EXPECT_EQ(OffsetRecord(4000000000u), "4000000000");
    EXPECT_EQ(FieldValue(OffsetRecord(123456), 1, 9), 123456);
}

TEST(WorkFilePath, JoinsWithOneBackslash) {
    // The first directory already ends in a backslash and must not gain a second; the next one has
    // none and must get it.
    EXPECT_EQ(WorkFilePath("C:\\", kRequestFileName), "C:\\rqstfZEB.&&&");
    EXPECT_EQ(WorkFilePath("C:\\WORK", kDeleteListName), "C:\\WORK\\delfZEB.&&&");
}

class RequestFile : public ::testing::Test {
  protected:
    // Must stay declared before drives_, whose initializer uses it; members are initialized in
    // declaration order.
    std::string host_ = os::testing::TempDir("request");
    os::testing::ScopedDrives drives_{{'C', host_}};
};

TEST_F(RequestFile, HeaderAndListSurviveTheFile) {
    RequestHeader h;
    h.command = "add";
    h.archivePath = "C:\\ARC\\TEST.ZEB";
    h.targetDirectory = "C:\\OUT\\";
    h.numbers = {.fileCount = 2, .byteTotal = 5000, .fileTypes = 1};
    h.options = {.methodLetter = 'f', .askBeforeOverwrite = true};
    h.password = "secret";
    h.commentFile = "C:\\NOTE.TXT";
    h.fileMask = "*.TXT";
    const std::string longRecord(100, 'L');
    {
        os::File file;
        ASSERT_EQ(CreateRecordFile(file, "C:\\rqstfZEB.&&&"), 0);
        ASSERT_EQ(WriteRequestHeader(file, h), 0);
        ASSERT_EQ(WriteTextRecord(file, std::string(79, 'a')), 0);
        ASSERT_EQ(WriteTextRecord(file, longRecord), 0);
        // Closed inside the block with its result checked, so the size and mode below are taken
        // from a finished file.
        ASSERT_EQ(os::Close(file), 0);
    }
    struct stat st {};
    ASSERT_EQ(stat((host_ + "/RQSTFZEB.&&&").c_str(), &st), 0);
    // Private creation must show on the host as read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Eight header records and two list records, each taking the full 80 bytes however short its
    // text.
    EXPECT_EQ(st.st_size, 10 * 80);

    os::File file;  // names are looked up without regard to case
    ASSERT_EQ(os::Open(file, "C:\\rqstfzeb.&&&", os::Access::Read), 0);
    RequestHeader back;
    ASSERT_EQ(ReadRequestHeader(file, back), 0);
    // Compares every field, including those left at their defaults, such as deleteAfter.
    EXPECT_EQ(back, h);
    std::string text;
    ASSERT_EQ(ReadTextRecord(file, text), 0);
    EXPECT_EQ(text, std::string(79, 'a'));
    ASSERT_EQ(ReadTextRecord(file, text), 0);
    EXPECT_EQ(text, longRecord.substr(0, 79));
    // Both list records have been used up, so an eleventh read must report an error, not an empty
    // text.
    EXPECT_NE(ReadTextRecord(file, text), 0);
}

TEST_F(RequestFile, ShortFileAndLongPasswords) {
    {
        std::ofstream out(host_ + "/SHORT.REQ", std::ios::binary);
        for (int i = 0; i < 7; ++i) {
            const os::Record r = MakeRecord(i == 5 ? "fifteen-letters" : "x");
            out.write(reinterpret_cast<const char*>(r.data()), 80);
        }
        out.write("\x01y", 2);  // a part record: not an eighth
    }
    os::File file;
    ASSERT_EQ(os::Open(file, "C:\\SHORT.REQ", os::Access::Read), 0);
    RequestHeader h;
    // Seven whole records are there, but the eighth read finds only two bytes; a header is all or
    // nothing.
    EXPECT_NE(ReadRequestHeader(file, h), 0);

    std::array<std::string, 8> records{"add", "", "", "", "", "fifteen-letters", "", ""};
    // Index 5 is record 6, the password; the limit of 12 characters applies when parsing and,
    // below, when formatting.
    EXPECT_EQ(ParseHeaderRecords(records).password, "fifteen-lett");
    RequestHeader write;
    write.password = "fifteen-letters";
    EXPECT_EQ(HeaderRecords(write)[5], "fifteen-lett");
}

}  // namespace
}  // namespace zeb
