// archive_format_test.cpp — header bytes, names, stored paths, keys and the entry walker.
#include "archive/archive_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "archive/testing/archive_builder.h"
#include "os/dos.h"
#include "os/files.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the container format against literal bytes and hand-made archives. The first tests
// compare encoded headers, names, keys and length rules with worked values, using ToHex to make
// byte differences readable. The Walker tests build an archive with Archive, write and open it
// with Put, and collect the entry names and the final status with Walk. Several of them then
// damage or shorten the same three-entry sample to see that the walk stops with the right status.
std::string ToHex(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        // Two hex digits, the space and the terminating zero fill the four bytes exactly.
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X ", b);
        text += cell;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

// Each byte of a multi-byte field has a different value, so a swapped byte order or a shifted
// offset shows up in the hex text. The default header at the end pins the signature and version
// that new headers begin with.
TEST(ArchiveHeader, EncodesTwelveLittleEndianBytes) {
    ArchiveHeader h;
    h.fileCount = 0x0203;
    h.byteTotal = 0x0A0B0C0D;
    h.commentLength = 0x1234;
    const ArchiveHeaderBytes bytes = EncodeArchiveHeader(h);
    EXPECT_EQ(ToHex(bytes), "AD 36 22 00 03 02 0D 0C 0B 0A 34 12");
    EXPECT_EQ(DecodeArchiveHeader(bytes), h);
    EXPECT_TRUE(HasArchiveSignature(h));
    EXPECT_EQ(ToHex(EncodeArchiveHeader(ArchiveHeader{})), "AD 36 22 00 00 00 00 00 00 00 00 00");
}

TEST(ArchiveHeader, SignatureAndVersionText) {
    // The signature bytes are swapped, yet the header still decodes; only HasArchiveSignature
    // turns it down. Version 0x23 also shows that the text comes from the byte given and not from
    // kFormatVersion.
    const ArchiveHeaderBytes bytes = {0x36, 0xAD, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const ArchiveHeader h = DecodeArchiveHeader(bytes);
    EXPECT_FALSE(HasArchiveSignature(h));
    EXPECT_EQ(FormatVersionText(h.version), "2.3");
    EXPECT_EQ(FormatVersionText(kFormatVersion), "2.2");
}

// Gives the fields recognizable values for the byte comparison. The two flags combine to 0x0C, and
// reserved 0x80 sets the bit that IsPassedOver tests.
EntryHeader SampleEntry() {
    EntryHeader h;
    h.entryLength = 0x01020304;
    h.uncompressedSize = 0x11223344;
    h.timeStamp = 0x5A6B7C8D;
    h.attributes = 0x21;
    h.flags = EntryFlags::kPassword | EntryFlags::kFixedTables;
    h.reserved = 0x80;
    h.checkValue = {0xDE, 0xAD, 0xBE, 0xEF};
    SetEntryName(h, "README", "TXT");
    h.pathLength = 9;
    h.commentLength = 0x0102;
    return h;
}

// In the expected text, README is followed by two zero bytes to fill its 8, TXT fills its 3, and
// then come path length 09 and comment length 02 01. Decoding must give back an equal header,
// which covers both directions.
TEST(EntryHeader, EncodesThirtyFiveBytesAtTheirOffsets) {
    const EntryHeaderBytes bytes = EncodeEntryHeader(SampleEntry());
    EXPECT_EQ(ToHex(bytes),
              "94 1C 04 03 02 01 44 33 22 11 8D 7C 6B 5A 21 0C 80 DE AD BE EF "
              "52 45 41 44 4D 45 00 00 54 58 54 09 02 01");
    const std::optional<EntryHeader> back = DecodeEntryHeader(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, SampleEntry());
    EXPECT_TRUE(IsPassedOver(*back));
}

// Swapping the two bytes makes the magic read as 0x941C, so a decoder using the wrong byte order
// would fail here.
TEST(EntryHeader, WrongMagicIsNoHeader) {
    EntryHeaderBytes bytes = EncodeEntryHeader(SampleEntry());
    bytes[0] = 0x1C;
    bytes[1] = 0x94;
    EXPECT_FALSE(DecodeEntryHeader(bytes));
}

// The cases cover a short name, a name that fills its field without a zero byte, and one where
// both parts are cut and the leading dot is dropped.
TEST(EntryNames, ZeroPaddingAndDisplay) {
    const struct {
        std::string_view name, extension, display;
        std::string_view hex;  // offsets 21 to 31
    } cases[] = {
        {"README", "TXT", "README.TXT", "52 45 41 44 4D 45 00 00 54 58 54"},
        {"MAKEFILE", "", "MAKEFILE", "4D 41 4B 45 46 49 4C 45 00 00 00"},
        {"A", "C", "A.C", "41 00 00 00 00 00 00 00 43 00 00"},
        {"LONGERNAME", ".HTML", "LONGERNA.HTM", "4C 4F 4E 47 45 52 4E 41 48 54 4D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EntryHeader h;
        SetEntryName(h, c.name, c.extension);
        const EntryHeaderBytes bytes = EncodeEntryHeader(h);
        // Offset 21 with 11 bytes takes in the 8 of the name and the 3 of the extension behind it.
        EXPECT_EQ(ToHex(std::span<const uint8_t>(bytes).subspan(21, 11)), c.hex);
        EXPECT_EQ(EntryDisplayName(h), c.display);
    }
}

// Covers a drive with and without a backslash, and leading runs of dots and backslashes.
// ".HIDDEN\F" shows that a dot belonging to a directory name is lost as well.
TEST(StoredNames, DriveLeadingSeparatorsAndDotsGoPathIsCut) {
    const struct {
        std::string_view request, path, name, extension;
    } cases[] = {
        {"SUB\\DEEP\\FILE.TXT", "SUB\\DEEP\\", "FILE", "TXT"},
        {"README", "", "README", ""},
        {"A.B", "", "A", "B"},
        {"C:\\WORK\\A.TXT", "WORK\\", "A", "TXT"},
        {"C:A.TXT", "", "A", "TXT"},
        {"\\\\.\\SUB\\X.Y", "SUB\\", "X", "Y"},
        {"..\\..\\UP\\X.Y", "UP\\", "X", "Y"},
        {".HIDDEN\\F", "HIDDEN\\", "F", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const StoredNames n = StoredNamesOf(c.request);
        EXPECT_EQ(n.path, c.path);
        EXPECT_EQ(n.name, c.name);
        EXPECT_EQ(n.extension, c.extension);
    }
    // The directory is 71 characters with its backslash. The cut to 67 drops the backslash too,
    // while the file name, split off beforehand, stays whole.
    const std::string deep = std::string(70, 'D') + "\\F.X";
    EXPECT_EQ(StoredNamesOf(deep).path, std::string(67, 'D'));
    const EntryHeader h = ProvisionalEntryHeader(StoredNamesOf(deep));
    EXPECT_EQ(h.pathLength, 67);
    EXPECT_EQ(EntryDisplayName(h), "F.X");
}

// Goes from no characters to three rounds of four. Equal characters an even number of times in one
// byte cancel out, as the eight letters A show, and values above 0x7F must come through unchanged
// even where char is signed.
TEST(PasswordKey, CharactersFoldIntoFourBytesCyclically) {
    const struct {
        std::string_view password;
        PasswordKey key;
    } cases[] = {
        {"", {0, 0, 0, 0}},
        {"A", {'A', 0, 0, 0}},
        {"ABCD", {'A', 'B', 'C', 'D'}},
        {"ABCDE", {'A' ^ 'E', 'B', 'C', 'D'}},
        {"AAAAAAAA", {0, 0, 0, 0}},
        {"123456789012", {'1' ^ '5' ^ '9', '2' ^ '6' ^ '0', '3' ^ '7' ^ '1', '4' ^ '8' ^ '2'}},
        {"\x81\xFF", {0x81, 0xFF, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(FoldPasswordKey(c.password), c.key);
    }
}

// Tries the flag and the password separately before both together. The last line then gives 1 ^
// 0xFF = 0xFE, 2 ^ 0 = 2, 3 ^ 0x0F = 0x0C and 4 ^ 0xF0 = 0xF4.
TEST(CheckValue, KeyAppliesOnlyWithFlagAndPassword) {
    EntryHeader h;
    h.checkValue = {1, 2, 3, 4};
    const PasswordKey key = {0xFF, 0, 0x0F, 0xF0};
    EXPECT_EQ(ExpectedCheckValue(h, key, true), h.checkValue);
    h.flags = EntryFlags::kPassword;
    EXPECT_EQ(ExpectedCheckValue(h, key, false), h.checkValue);
    EXPECT_EQ(ExpectedCheckValue(h, key, true), (CheckValue{0xFE, 2, 0x0C, 0xF4}));
}

// For each cap there is a sum above it that agrees; for 999999999 there is also one just below
// that does not. The sum of 5000000000 needs more than 32 bits, so the found totals are passed as
// 64-bit values.
TEST(HeaderCounts, SixteenBitCountAndCappedTotals) {
    const struct {
        uint16_t fileCount;
        uint32_t byteTotal;
        uint64_t files, bytes;
        bool countAgrees, totalAgrees;
    } cases[] = {
        {5, 1000, 5, 1000, true, true},
        {5, 1000, 2, 400, false, false},  // cut at an entry boundary
        {5, 1000, 5, 999, true, false},
        {4464, 0, 70000, 0, true, true},                 // 70000 files wrap in 16 bits
        {999, 999999999, 999, 5000000000, true, true},   // the shell's request caps the total
        {999, 0x7FFFFFFF, 999, 0x80000000, true, true},  // the command line's cap
        {999, 999999999, 999, 999999998, true, false},
    };
    for (const auto& c : cases) {
        ArchiveHeader h;
        h.fileCount = c.fileCount;
        h.byteTotal = c.byteTotal;
        EXPECT_EQ(FileCountAgrees(h, c.files), c.countAgrees) << c.files;
        EXPECT_EQ(ByteTotalAgrees(h, c.bytes), c.totalAgrees) << c.bytes;
    }
}

// Works in pairs around the limit: 45 is exactly 35 + 5 + 5 and leaves no data, 44 is one short.
// Length 200 would have room for a 68-byte path, so that case fails on the path limit alone.
// 0x1000A is 65546, which is below 35 + 65535 = 65570.
TEST(CompressedLength, LengthsMustAgree) {
    const struct {
        uint32_t entryLength;
        uint8_t pathLength;
        uint16_t commentLength;
        std::optional<uint32_t> data;
    } cases[] = {
        {35, 0, 0, 0u},
        {34, 0, 0, std::nullopt},
        {0, 0, 0, std::nullopt},
        {45, 5, 5, 0u},
        {44, 5, 5, std::nullopt},
        {102, 67, 0, 0u},
        {101, 67, 0, std::nullopt},
        {200, 68, 0, std::nullopt},  // stored paths never exceed 67
        {0xFFFFFFFF, 10, 0xFFFF, 0xFFFFFFFFu - 35 - 10 - 0xFFFF},
        {0x1000A, 0, 0xFFFF, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entryLength);
        EntryHeader h;
        h.entryLength = c.entryLength;
        h.pathLength = c.pathLength;
        h.commentLength = c.commentLength;
        EXPECT_EQ(CompressedLength(h), c.data);
    }
}

// A hand-built archive: header, comment, entries with path, comment and data bytes.
struct TestEntry {
    std::string name, extension, path, comment;
    Bytes data;
    uint8_t reserved = 0;
};
Bytes Archive(const std::vector<TestEntry>& entries, std::string_view comment = {}) {
    std::vector<testing::RawEntry> raw;
    for (const TestEntry& e : entries) {
        testing::RawEntry r;
        r.name = e.name;
        r.extension = e.extension;
        r.path = e.path;
        r.comment = e.comment;
        r.data = e.data;
        // The data bytes are never unpacked in these tests, so their own count serves as the
        // uncompressed size.
        r.uncompressedSize = static_cast<uint32_t>(e.data.size());
        r.attributes = 0;
        r.reserved = e.reserved;
        raw.push_back(r);
    }
    return testing::BuildArchive(raw, comment);
}

class Walker : public ::testing::Test {
  protected:
    // Must be declared before drives_, whose initializer uses it; members are initialized in the
    // order of their declaration.
    std::string host_ = os::testing::TempDir("walker");
    os::testing::ScopedDrives drives_{{'C', host_}};

    // Writes the bytes as C:\A.ZEB and opens it.
    void Put(const Bytes& bytes) {
        // Lets a test call Put repeatedly, replacing the file each time.
        if (file_.IsOpen()) os::Close(file_);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is opened for reading.
        std::ofstream(host_ + "/A.ZEB", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // A failed ASSERT leaves Put but not the calling test, which goes on with its next
        // statement.
        ASSERT_EQ(os::Open(file_, "C:\\A.ZEB", os::Access::Read), 0);
    }
    // Names of the entries Next yields, then the final status.
    std::vector<std::string> Walk(WalkStatus& last, bool any = false, uint32_t base = 0) {
        std::vector<std::string> names;
        ArchiveWalker walker;
        if (walker.Start(file_, base) != HeaderStatus::Ok) {
            // Any failed start counts as Damaged here, which is what the truncation test relies on
            // when the cut falls inside the archive comment.
            last = WalkStatus::Damaged;
            return names;
        }
        ArchiveEntry entry;
        // Every step moves at least 35 bytes: more steps than that would be a loop.
        for (uint32_t steps = 0; steps <= walker.FileSize() / 35 + 1; ++steps) {
            last = any ? walker.NextAny(entry) : walker.Next(entry);
            if (last != WalkStatus::Entry) return names;
            // Checked for every entry yielded: it ends inside the file, and its data reaches
            // exactly to its end.
            EXPECT_LE(entry.End(), walker.FileSize());
            EXPECT_EQ(entry.dataOffset + entry.dataLength, entry.End());
            names.push_back(entry.path + EntryDisplayName(entry.header));
        }
        ADD_FAILURE() << "walker did not stop";
        return names;
    }
    os::File file_;
};

// The entries take 143, 42 and 35 bytes: 35 + 4 + 4 + 100, then 35 + 7, then a bare header. The
// middle one carries the passed-over bit. The offsets computed in the tests below depend on these
// sizes, so change them together.
const std::vector<TestEntry> kThree = {
    {"ONE", "TXT", "SUB\\", "note", Bytes(100, 1)},
    {"GONE", "", "", "", Bytes(7, 2), 0x80},
    {"TWO", "C", "", "", Bytes{}},
};

TEST_F(Walker, PassesOverMarkedEntriesUnlessAskedForAll) {
    Put(Archive(kThree, "archive comment"));
    WalkStatus last{};
    EXPECT_EQ(Walk(last), (std::vector<std::string>{"SUB\\ONE.TXT", "TWO.C"}));
    EXPECT_EQ(last, WalkStatus::End);
    EXPECT_EQ(Walk(last, true), (std::vector<std::string>{"SUB\\ONE.TXT", "GONE", "TWO.C"}));
    EXPECT_EQ(last, WalkStatus::End);

    ArchiveWalker walker;
    ASSERT_EQ(walker.Start(file_), HeaderStatus::Ok);
    std::string comment;
    ASSERT_EQ(ReadBytesAt(file_, walker.CommentOffset(), walker.Header().commentLength, comment),
              0);
    EXPECT_EQ(comment, "archive comment");
    ArchiveEntry entry;
    ASSERT_EQ(walker.Next(entry), WalkStatus::Entry);
    ASSERT_EQ(ReadBytesAt(file_, entry.commentOffset, entry.header.commentLength, comment), 0);
    EXPECT_EQ(comment, "note");
    // The first entry follows the 12-byte header and the 15 characters of "archive comment", which
    // puts it at 27.
    EXPECT_EQ(entry.offset, 12u + 15u);
}

TEST_F(Walker, EmptyArchiveAndShortFiles) {
    Put(Archive({}, "xyz"));
    WalkStatus last{};
    EXPECT_TRUE(Walk(last).empty());
    EXPECT_EQ(last, WalkStatus::End);

    ArchiveWalker walker;
    // One byte less than an archive header.
    Put(Bytes(11, 0));
    EXPECT_EQ(walker.Start(file_), HeaderStatus::TooShort);
    Bytes header = Archive({}, "xyz");
    // The header still announces 3 comment bytes, but the file now ends after 2 of them.
    header.pop_back();
    Put(header);
    EXPECT_EQ(walker.Start(file_), HeaderStatus::CommentPastEnd);
    ArchiveEntry entry;
    // A walker whose start failed must answer with the stored failure and not try to read an
    // entry.
    EXPECT_EQ(walker.Next(entry), WalkStatus::Damaged);
}

// Cuts the 233-byte archive at each length from a bare header up to one byte short of whole.
// Passed-over entries are included, so a cut inside the marked one is tried as well.
TEST_F(Walker, EveryTruncationStopsWithoutReadingPastTheEnd) {
    const Bytes whole = Archive(kThree, "c");
    for (size_t n = 12; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        Put(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n)));
        WalkStatus last{};
        Walk(last, true);
        // The cuts that look like a proper end are those right after the comment (13), the first
        // entry (156) and the second (198). The entries themselves cannot show that more should
        // follow.
        const bool atBoundary =
            n == 13 || n == 13 + 35 + 4 + 4 + 100 || n == 13 + 35 + 4 + 4 + 100 + 35 + 7;
        EXPECT_EQ(last, atBoundary ? WalkStatus::End : WalkStatus::Damaged);
    }
}

TEST_F(Walker, InconsistentLengthsAreDamage) {
    const Bytes whole = Archive(kThree);
    // Offset of the second entry, 155, as this archive has no comment. Errors placed there are met
    // after one good entry, so they also test the step from one entry to the next.
    const uint32_t second = 12 + 35 + 4 + 4 + 100;
    const struct {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"length zero", second + 2, {0, 0, 0, 0}},
        {"length below header", second + 2, {34, 0, 0, 0}},
        {"length below path and comment", 12 + 2, {35 + 4 + 3, 0, 0, 0}},
        {"length past the end", second + 2, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"path longer than 67", 12 + 32, {68}},
        {"bad magic", second, {0x94, 0x1D}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes broken = whole;
        std::copy(c.bytes.begin(), c.bytes.end(),
                  broken.begin() + static_cast<ptrdiff_t>(c.offset));
        Put(broken);
        WalkStatus last{};
        Walk(last, true);
        EXPECT_EQ(last, WalkStatus::Damaged);
    }
}

TEST_F(Walker, StartsAtABaseOffsetAndReadsSingleEntries) {
    // Filler in front of the archive, so that an offset counted from the archive header instead of
    // the start of the file would land on the wrong bytes.
    const Bytes stub(1000, 0x7F);
    Bytes file = stub;
    const Bytes archive = Archive(kThree);
    file.insert(file.end(), archive.begin(), archive.end());
    Put(file);
    WalkStatus last{};
    EXPECT_EQ(Walk(last, false, 1000), (std::vector<std::string>{"SUB\\ONE.TXT", "TWO.C"}));
    EXPECT_EQ(last, WalkStatus::End);

    ArchiveEntry entry;
    int error = 0;
    // The first entry lies at 1000 + 12. One byte further on the magic no longer matches, so the
    // next call reports damage.
    EXPECT_EQ(ReadEntryAt(file_, 1012, static_cast<uint32_t>(file.size()), entry, error),
              WalkStatus::Entry);
    EXPECT_EQ(entry.path, "SUB\\");
    EXPECT_EQ(ReadEntryAt(file_, 1013, static_cast<uint32_t>(file.size()), entry, error),
              WalkStatus::Damaged);
    // 34 bytes before the end is one too few for an entry header.
    EXPECT_EQ(ReadEntryAt(file_, static_cast<uint32_t>(file.size()) - 34,
                          static_cast<uint32_t>(file.size()), entry, error),
              WalkStatus::Damaged);
    // Adding 35 to this offset in 32 bits would wrap to 19 and seem to lie inside the file.
    EXPECT_EQ(ReadEntryAt(file_, 0xFFFFFFF0u, static_cast<uint32_t>(file.size()), entry, error),
              WalkStatus::Damaged);
}

}  // namespace
}  // namespace zeb
