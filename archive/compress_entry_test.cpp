// compress_entry_test.cpp — CompressEntry on real files: the entry's header and path, its
// blocks, password, progress and ratio, Esc, and the split across volumes.
#include "archive/compress_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "codec/encoder_testing.h"
#include "codec/pack.h"
#include "codec/stream_format.h"
#include "codec/unpack.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using encoder_test::Bytes;
using encoder_test::Join;

// Runs CompressEntry on real files below temporary directories that stand in for DOS drives, and
// checks the archive bytes, the progress calls and the run's state. FakeProgress records what the
// driver shows and can press Esc after a chosen block; FakeVolumes supplies further volumes of a
// fixed capacity. Expected blocks come from PackData on the same bytes, or from a second run of
// the driver under other conditions. The last fixture compares packing ahead on threads with plain
// packing on one thread while files change or fail, calling a hook before each entry and after
// each block to time the change.
class FakeProgress : public EntryProgress {
  public:
    std::string text;  // "\n" for a new line, "@40" for a cursor move
    std::vector<uint32_t> blocks;
    int entries = 0;
    int escAfterBlocks = -1;
    void BlockDone(uint32_t rawBytes) override { blocks.push_back(rawBytes); }
    void EntryDone() override { ++entries; }
    bool EscPressed() override { return static_cast<int>(blocks.size()) == escAfterBlocks; }
    void NewLine() override { text += "\n"; }
    void WriteText(std::string_view t) override { text += t; }
    void MoveToColumn(int column) override { text += "@" + std::to_string(column); }
};

// Creating the file again starts it empty, which the tests use to reset ARC.ZEB. The ASSERT macros
// need a void function, and a failure here leaves the helper but not the test that called it.
void WriteDos(const std::string& path, const Bytes& bytes) {
    os::File f;
    ASSERT_EQ(os::Create(f, path), 0);
    if (!bytes.empty()) {
        ASSERT_EQ(os::Write(f, bytes).count, bytes.size());
    }
    ASSERT_EQ(os::Close(f), 0);
}

// Returns a value, so it can use only the EXPECT macros. The read is skipped for an empty file.
Bytes ReadDos(const std::string& path) {
    os::File f;
    EXPECT_EQ(os::Open(f, path, os::Access::Read), 0);
    uint32_t size = 0;
    os::Size(f, size);
    Bytes bytes(size);
    if (size != 0) {
        EXPECT_EQ(os::Read(f, bytes).count, size);
    }
    os::Close(f);
    return bytes;
}

EntryHeader HeaderAt(const Bytes& archive, size_t offset) {
    EXPECT_LE(offset + kEntryHeaderSize, archive.size());
    std::span<const uint8_t, kEntryHeaderSize> bytes(archive.data() + offset, kEntryHeaderSize);
    const auto header = DecodeEntryHeader(bytes);
    EXPECT_TRUE(header.has_value());
    // When decoding fails, a default header lets the test go on to its other checks after the
    // failure has been recorded.
    return header.value_or(EntryHeader{});
}

class CompressEntryTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("compress_entry");
    os::testing::ScopedDrives drives{{'C', root}};
    FakeProgress progress;
    CompressRun run;

    void SetUp() override {
        ASSERT_EQ(os::MakeDirectory("C:\\SUB"), 0);
        ASSERT_EQ(os::MakeDirectory("C:\\SUB\\DEEP"), 0);
        // Zeros are enough for the archive header, because the driver only appends behind it and
        // never reads it.
        WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
        run.progress = &progress;
    }
    // Packs a file into C:\ARC.ZEB with a method; returns the archive's bytes.
    Bytes Compress(const std::string& path, Method method) {
        run.memory = &encoder_test::PackingMemory(method);
        os::File archive;
        EXPECT_EQ(os::Open(archive, "C:\\ARC.ZEB", os::Access::ReadWrite), 0);
        // Breaking off is not a fault, so this also holds in the Esc tests, which look at
        // run.breakFlag instead.
        EXPECT_FALSE(CompressEntry(run, archive, path));
        // After a refused volume change the driver has already closed the archive. After an
        // accepted one, the handle belongs to the last volume, while the bytes returned are still
        // those of the first, ARC.ZEB.
        if (archive.IsOpen()) {
            EXPECT_EQ(os::Close(archive), 0);
        }
        return ReadDos("C:\\ARC.ZEB");
    }
};

TEST_F(CompressEntryTest, AMissingSourceAndAFullDiskStopTheEntryWithTheirFault) {
    run.memory = &encoder_test::PackingMemory(Method::Normal);
    os::File archive;
    ASSERT_EQ(os::Open(archive, "C:\\ARC.ZEB", os::Access::ReadWrite), 0);
    const IoFault missing = CompressEntry(run, archive, "C:\\NONE.TXT");
    // Without a known archive end, the provisional header and path are written before the source
    // is opened, and a source that cannot be opened is a fault. The archive is therefore created
    // afresh for the second half of the test.
    EXPECT_NE(missing.ioResult, 0);
    EXPECT_FALSE(missing.diskFull);
    EXPECT_EQ(progress.entries, 0);
    ASSERT_EQ(os::Close(archive), 0);

    WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
    WriteDos("C:\\BIG.BIN", encoder_test::RandomBytes(90000, 3, 8));
    ASSERT_EQ(os::Open(archive, "C:\\ARC.ZEB", os::Access::ReadWrite), 0);
    {
        // Drives count from A as 1, so 3 is C:, which takes 20000 more bytes. The fault lasts only
        // for this scope, and the file is closed after it.
        os::testing::ScopedFault fault(os::testing::ScopedFault::Kind::DiskFullAfter, 3, 20000);
        const IoFault full = CompressEntry(run, archive, "C:\\BIG.BIN");
        EXPECT_TRUE(full.diskFull);
        // A short write is told apart from a DOS error: diskFull is set and the error number stays
        // 0.
        EXPECT_EQ(full.ioResult, 0);
    }
    EXPECT_EQ(progress.entries, 0);
    os::Close(archive);
}

TEST_F(CompressEntryTest, WritesHeaderPathAndTheBlocksOfPackData) {
    // 70000 bytes make three blocks, of 32000, 32000 and 6000 raw bytes, with a change from varied
    // to uniform data inside the second.
    const Bytes data = Join({encoder_test::RandomBytes(40000, 1, 6), Bytes(30000, 'z')});
    WriteDos("C:\\SUB\\DEEP\\FILE.TXT", data);
    // The DOS read-only and archive bits, which show that the header's attributes come from the
    // file.
    ASSERT_EQ(os::SetAttributes("C:\\SUB\\DEEP\\FILE.TXT", 0x21), 0);
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
        const Bytes archive = Compress("C:\\SUB\\DEEP\\FILE.TXT", m);
        // Packing the same bytes in memory gives the reference for the blocks, flags and check
        // value, so the test holds the driver to the codec and not to fixed bytes.
        const PackedEntry packed = PackData(encoder_test::PackingMemory(m), data);
        const EntryHeader h = HeaderAt(archive, kArchiveHeaderSize);
        EXPECT_EQ(EntryDisplayName(h), "FILE.TXT");
        // "SUB\" has four characters and "DEEP\" five; the drive is not stored.
        EXPECT_EQ(h.pathLength, 9);
        EXPECT_EQ(h.commentLength, 0);
        EXPECT_EQ(h.uncompressedSize, data.size());
        EXPECT_EQ(h.attributes, 0x21);
        EXPECT_NE(h.timeStamp, 0u);
        EXPECT_EQ(h.flags, packed.flags);
        EXPECT_EQ(h.checkValue, packed.checkValue);
        // The entry length covers its own header, the path and the blocks, but not the archive
        // header before it.
        EXPECT_EQ(h.entryLength, 35 + 9 + packed.blocks.size());
        const size_t path = kArchiveHeaderSize + kEntryHeaderSize;
        EXPECT_EQ(std::string(archive.begin() + path, archive.begin() + path + 9), "SUB\\DEEP\\");
        EXPECT_TRUE(Bytes(archive.begin() + path + 9, archive.end()) == packed.blocks);
        // The flag from the written header, not the method, tells the unpacker whether fixed
        // tables were used, so the entry is shown to describe itself.
        const UnpackResult back = UnpackData(encoder_test::UnpackingMemory(), packed.blocks,
                                             h.uncompressedSize, h.flags & kFixedTablesFlag);
        EXPECT_TRUE(back.bytes == data);
    }
}

TEST_F(CompressEntryTest, StoredPathLosesDriveAndLeadingDotsAndBackslashes) {
    WriteDos("C:\\SUB\\A.B", Bytes{1, 2, 3});
    // All three requests name the same file. Only what stands at the front is removed: the ".." in
    // the middle of the second path stays as it was typed.
    const struct {
        const char* request;
        std::string path;
    } cases[] = {{"C:\\SUB\\A.B", "SUB\\"},
                 {"SUB\\..\\SUB\\A.B", "SUB\\..\\SUB\\"},
                 {".\\SUB\\A.B", "SUB\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
        const Bytes archive = Compress(c.request, Method::Fast);
        const EntryHeader h = HeaderAt(archive, kArchiveHeaderSize);
        EXPECT_EQ(h.pathLength, c.path.size());
        const size_t at = kArchiveHeaderSize + kEntryHeaderSize;
        EXPECT_EQ(std::string(archive.begin() + at, archive.begin() + at + h.pathLength), c.path);
    }
}

TEST_F(CompressEntryTest, StoredPathIsCutTo67Characters) {
    std::string path = "SUB\\";
    // Each ".\" adds two characters without changing the directory: 4 + 35 * 2 = 74, seven more
    // than are stored.
    for (int i = 0; i < 35; ++i) path += ".\\";
    path += "LONGNAME.TXT";  // a directory part of 74 characters
    WriteDos("C:\\SUB\\LONGNAME.TXT", Bytes(10, 'l'));
    const Bytes archive = Compress(path, Method::Fast);
    const EntryHeader h = HeaderAt(archive, kArchiveHeaderSize);
    EXPECT_EQ(h.pathLength, 67);
    EXPECT_EQ(EntryDisplayName(h), "LONGNAME.TXT");
    // The entry length must be built from the cut path. With the full 74 characters it would point
    // seven bytes past the end of the entry.
    EXPECT_EQ(h.entryLength + kArchiveHeaderSize, archive.size());
    const size_t at = kArchiveHeaderSize + kEntryHeaderSize;
    // The cut pays no heed to separators: after "SUB\" it leaves 63 characters, 31 pairs and a
    // single dot.
    EXPECT_EQ(std::string(archive.begin() + at, archive.begin() + at + 67), path.substr(0, 67));
}

TEST_F(CompressEntryTest, EmptyFileHasNoBlocksAndRatioZero) {
    WriteDos("C:\\EMPTY", {});
    const Bytes archive = Compress("EMPTY", Method::Normal);
    // A name without a directory stores no path and an empty file has no blocks, so the 35 bytes
    // of the header are the whole entry.
    ASSERT_EQ(archive.size(), kArchiveHeaderSize + kEntryHeaderSize);
    const EntryHeader h = HeaderAt(archive, kArchiveHeaderSize);
    EXPECT_EQ(h.entryLength, 35u);
    EXPECT_EQ(h.checkValue, (CheckValue{}));
    EXPECT_EQ(EntryDisplayName(h), "EMPTY");
    // The ratio has its own text for a size of 0, which avoids a division by zero.
    EXPECT_EQ(progress.text, "\nEMPTY@40 Ratio: 0.000");
    EXPECT_TRUE(progress.blocks.empty());
    EXPECT_EQ(progress.entries, 1);
}

TEST_F(CompressEntryTest, RandomDataIsStoredWithRatioJustAboveOne) {
    WriteDos("C:\\RANDOM.BIN", encoder_test::RandomBytes(100, 3));
    Compress("RANDOM.BIN", Method::Max);
    // Data that does not shrink is stored, with three bytes added to the block: 103 / 100 = 1.030.
    EXPECT_EQ(progress.text, "\nRANDOM.BIN@40 Ratio: 1.030");
}

TEST_F(CompressEntryTest, RatioStandsAtColumn40BelowPathsOf38Characters) {
    for (const auto& [length, column] : {std::pair{37u, 40}, std::pair{38u, 65}}) {
        SCOPED_TRACE(length);
        // "SUB\.\.\ ... DEEP\NNNN.TXT" of the given length.
        const uint32_t name = length % 2 == 0 ? 5 : 4, dots = (length - 13 - name) / 2;
        // The fixed parts "SUB\", "DEEP\" and ".TXT" take 13 characters. For 37 the name has 4 and
        // ten ".\" add 20; for 38 the name has 5, since pairs alone cannot change an even length
        // into an odd one.
        std::string path = "SUB\\";
        for (uint32_t i = 0; i < dots; ++i) path += ".\\";
        path += "DEEP\\" + std::string(name, 'N') + ".TXT";
        ASSERT_EQ(path.size(), length);
        WriteDos("C:\\SUB\\DEEP\\" + std::string(name, 'N') + ".TXT", Bytes(50, 'a'));
        // The recorded text grows with every entry, so it is emptied to let the comparison begin
        // at this one.
        progress.text.clear();
        Compress(path, Method::Fast);
        // The four characters besides the path are the new line, the "@" and the two digits of the
        // column.
        EXPECT_EQ(progress.text.substr(0, length + 4), "\n" + path + "@" + std::to_string(column));
    }
}

TEST_F(CompressEntryTest, ProgressAfterEachBlockWithItsRawSize) {
    WriteDos("C:\\BIG", encoder_test::RandomBytes(64001, 4, 10));
    Compress("BIG", Method::SuperFast);
    // 64001 = 2 * 32000 + 1: the last block may be as small as one byte. The sizes reported are
    // raw ones, so they add up to the file's size.
    EXPECT_EQ(progress.blocks, (std::vector<uint32_t>{32000, 32000, 1}));
    EXPECT_EQ(progress.entries, 1);
}

TEST_F(CompressEntryTest, PasswordChangesOnlyFlagAndCheckValue) {
    const Bytes data = encoder_test::RandomBytes(5000, 5, 3);
    WriteDos("C:\\P.DAT", data);
    const Bytes plain = Compress("P.DAT", Method::Normal);
    // Entries are appended, so the archive is reset to have both entries at the same offset. The
    // source is not written again and keeps its time stamp.
    WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
    run.passwordSet = true;
    run.passwordKey = FoldPasswordKey("GEHEIM");
    const Bytes locked = Compress("P.DAT", Method::Normal);
    const EntryHeader a = HeaderAt(plain, kArchiveHeaderSize);
    const EntryHeader b = HeaderAt(locked, kArchiveHeaderSize);
    EXPECT_EQ(b.flags, a.flags | EntryFlags::kPassword);
    // The key is applied to the finished check value, after all blocks have been written.
    EXPECT_EQ(b.checkValue, XorKey(a.checkValue, run.passwordKey));
    // "P.DAT" has no directory, so the blocks follow the header directly, without path bytes.
    const size_t data0 = kArchiveHeaderSize + kEntryHeaderSize;
    EXPECT_TRUE(Bytes(plain.begin() + data0, plain.end()) ==
                Bytes(locked.begin() + data0, locked.end()));
}

TEST_F(CompressEntryTest, EscAfterABlockLeavesTheProvisionalHeader) {
    WriteDos("C:\\BIG", encoder_test::RandomBytes(70000, 6, 10));
    progress.escAfterBlocks = 1;
    const Bytes archive = Compress("BIG", Method::Fast);
    EXPECT_TRUE(run.breakFlag);
    EXPECT_EQ(progress.blocks.size(), 1u);  // the block was written and shown first
    EXPECT_EQ(progress.entries, 0);
    const EntryHeader h = HeaderAt(archive, kArchiveHeaderSize);
    // Length and size stay 0 because the final header is written only for an entry that was packed
    // to its end.
    EXPECT_EQ(h.entryLength, 0u);
    EXPECT_EQ(h.uncompressedSize, 0u);
    EXPECT_GT(archive.size(), kArchiveHeaderSize + kEntryHeaderSize);
}

TEST_F(CompressEntryTest, AppendsAfterEntriesAlreadyThere) {
    WriteDos("C:\\ONE", Bytes(3000, 'a'));
    WriteDos("C:\\TWO", Bytes(3000, 'b'));
    Compress("ONE", Method::Fast);
    const Bytes archive = Compress("TWO", Method::Fast);
    const EntryHeader first = HeaderAt(archive, kArchiveHeaderSize);
    // The second header is found through the first entry's length, the way a reader of the archive
    // would find it.
    const EntryHeader second = HeaderAt(archive, kArchiveHeaderSize + first.entryLength);
    EXPECT_EQ(EntryDisplayName(second), "TWO");
    EXPECT_EQ(kArchiveHeaderSize + first.entryLength + second.entryLength, archive.size());
}

// With the archive's end known, the entries are written with fewer calls (an entry of one block
// in one write) and the same bytes; the end follows each entry, and a file that cannot be
// opened writes nothing and is no fault.
TEST_F(CompressEntryTest, AKnownEndWritesTheSameEntriesAndFollowsThem) {
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {
        {"EMPTY", {}},
        {"STORED", encoder_test::RandomBytes(100, 7, 8)},    // one stored block
        {"TEXT", Join({Bytes(500, 'a'), Bytes(500, 'b')})},  // one packed block
        {"BLOCKS", encoder_test::RandomBytes(70000, 8, 6)},  // three blocks
    };
    // Written once for all the runs, so the time stamps in the compared entry headers are the
    // same.
    for (const auto& f : files) WriteDos(std::string("C:\\") + f.name, f.bytes);
    for (const Method m : {Method::SuperFast, Method::Normal}) {
        SCOPED_TRACE(static_cast<int>(m));
        WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
        // The reference: with archiveEnd unset, the driver asks for the size and seeks before each
        // entry.
        for (const auto& f : files) Compress(f.name, m);
        const Bytes asked = ReadDos("C:\\ARC.ZEB");

        WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
        run.memory = &encoder_test::PackingMemory(m);
        os::File archive;
        ASSERT_EQ(os::Open(archive, "C:\\ARC.ZEB", os::Access::ReadWrite), 0);
        // A known end obliges the caller to have the position there, as the driver then writes
        // without a seek of its own.
        ASSERT_EQ(os::Seek(archive, kArchiveHeaderSize), 0);
        run.archiveEnd = kArchiveHeaderSize;
        for (const auto& f : files) {
            SCOPED_TRACE(f.name);
            EXPECT_FALSE(CompressEntry(run, archive, f.name));
            EXPECT_EQ(run.unopened, 0);
            uint32_t size = 0, position = 0;
            ASSERT_EQ(os::Size(archive, size), 0);
            ASSERT_EQ(os::Position(archive, position), 0);
            EXPECT_EQ(run.archiveEnd, size);
            // This matters most for BLOCKS: its final header is written back at the entry's start,
            // so the driver has to seek to the end again for the next entry.
            EXPECT_EQ(position, size);
            EXPECT_EQ(run.source.size, f.bytes.size());
        }
        const std::optional<uint32_t> end = run.archiveEnd;
        // The header and path of this entry were waiting in memory when opening failed, so nothing
        // reached the archive and the end is handed back unchanged.
        EXPECT_FALSE(CompressEntry(run, archive, "NONE"));
        EXPECT_EQ(run.unopened, os::kFileNotFound);
        EXPECT_EQ(run.archiveEnd, end);
        ASSERT_EQ(os::Close(archive), 0);
        EXPECT_EQ(ReadDos("C:\\ARC.ZEB"), asked);
        // The next round opens the archive anew at position 0 through Compress. An end kept from
        // here would make the driver write there without a seek.
        run.archiveEnd.reset();
    }
}

// Esc after the first block of a file with the end known leaves what the driver leaves
// without it: the provisional header and the block.
TEST_F(CompressEntryTest, EscWithAKnownEndLeavesTheProvisionalHeaderToo) {
    WriteDos("C:\\BIG", encoder_test::RandomBytes(70000, 6, 10));
    progress.escAfterBlocks = 1;
    const Bytes asked = Compress("BIG", Method::Fast);
    WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
    // With the old counts kept, the next block would be the second and Esc after one block would
    // not be pressed again.
    progress = FakeProgress{};
    progress.escAfterBlocks = 1;
    // The driver sets this flag but does not clear it, so a value left from the first run would
    // satisfy the check below.
    run.breakFlag = false;
    os::File archive;
    ASSERT_EQ(os::Open(archive, "C:\\ARC.ZEB", os::Access::ReadWrite), 0);
    ASSERT_EQ(os::Seek(archive, kArchiveHeaderSize), 0);
    run.archiveEnd = kArchiveHeaderSize;
    EXPECT_FALSE(CompressEntry(run, archive, "BIG"));
    EXPECT_TRUE(run.breakFlag);
    // The driver clears the end on entry and sets it again only when the entry is complete or its
    // source could not be opened. After a break the next entry has to ask for it.
    EXPECT_FALSE(run.archiveEnd.has_value());
    ASSERT_EQ(os::Close(archive), 0);
    EXPECT_EQ(ReadDos("C:\\ARC.ZEB"), asked);
}

// Volumes C:\V.001, C:\V.002 ... of a fixed capacity each.
class FakeVolumes : public VolumeSink {
  public:
    // The size of a whole volume file, headers included.
    int32_t capacity = 0;
    int changes = 0;
    // Compared with the changes made so far, so 0 refuses the first one and -1 refuses none.
    int refuseAt = -1;  // the change that the user breaks off
    std::vector<bool> continuation;
    bool ChangeVolume(os::File& archive, EntryHeader* header, uint32_t& position) override {
        if (changes == refuseAt) return false;
        ++changes;
        // The driver must close the full volume before it asks for the next.
        EXPECT_FALSE(archive.IsOpen());
        EXPECT_EQ(os::Create(archive, "C:\\V.00" + std::to_string(changes)), 0);
        const Bytes archiveHeader(kArchiveHeaderSize, 0);
        EXPECT_EQ(os::Write(archive, archiveHeader).count, kArchiveHeaderSize);
        // Right for both kinds of change: a continuation header is written here, and without one
        // the driver begins its ordinary entry here.
        position = kArchiveHeaderSize;
        bytesLeft = capacity - static_cast<int32_t>(kArchiveHeaderSize);
        continuation.push_back(header != nullptr);
        if (header != nullptr) {
            // Changed in the driver's own header, so that these lengths are still 0 when it writes
            // the final header over this one.
            header->pathLength = 0;
            header->commentLength = 0;
            const EntryHeaderBytes bytes = EncodeEntryHeader(*header);
            EXPECT_EQ(os::Write(archive, bytes).count, kEntryHeaderSize);
            // The driver does not subtract a continuation header; it does so for the header of an
            // ordinary entry.
            bytesLeft -= static_cast<int32_t>(kEntryHeaderSize);
        }
        return true;
    }
};

TEST_F(CompressEntryTest, SplitsBlocksAcrossVolumes) {
    const Bytes data = encoder_test::RandomBytes(80000, 7);  // stored blocks of 32003 bytes
    WriteDos("C:\\SUB\\R.BIN", data);
    FakeVolumes volumes;
    volumes.capacity = 30000;
    // The first volume is not made by ChangeVolume, so its space is set by hand, not counting the
    // archive header already in it.
    volumes.bytesLeft = 20000;  // on the first volume, C:\ARC.ZEB
    run.volumes = &volumes;
    // The blocks have 32003, 32003 and 16003 bytes, 80009 together. The first volume gives 39
    // bytes to header and path and takes 19961 of them; the other 60048 need three more volumes,
    // as each has room for less than 30000.
    Compress("SUB\\R.BIN", Method::Fast);
    ASSERT_FALSE(run.breakFlag);
    const PackedEntry packed = PackData(encoder_test::PackingMemory(Method::Fast), data);

    // The parts, joined, are the entry's blocks; every part but the last has bit 0.
    std::vector<std::string> files = {"C:\\ARC.ZEB"};
    for (int i = 1; i <= volumes.changes; ++i) files.push_back("C:\\V.00" + std::to_string(i));
    Bytes joined;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const Bytes volume = ReadDos(files[i]);
        const EntryHeader h = HeaderAt(volume, kArchiveHeaderSize);
        const bool last = i + 1 == files.size();
        // A part in the middle carries both bits, since the flags start as kContinuesPrevious on a
        // new volume and gain the other when that volume is full.
        const uint8_t expected = (i == 0 ? 0 : EntryFlags::kContinuesPrevious) |
                                 (last ? 0 : EntryFlags::kContinuesOnNext);
        EXPECT_EQ(h.flags, expected);
        EXPECT_EQ(h.pathLength, i == 0 ? 4 : 0);
        EXPECT_EQ(h.uncompressedSize, data.size());
        // The size is known once the file is open, but the check value only after the last block,
        // so the earlier parts hold zeros.
        EXPECT_EQ(h.checkValue, last ? packed.checkValue : CheckValue{});
        EXPECT_EQ(kArchiveHeaderSize + h.entryLength, volume.size());
        const size_t dataStart = kArchiveHeaderSize + kEntryHeaderSize + h.pathLength;
        joined.insert(joined.end(), volume.begin() + dataStart, volume.end());
        if (!last) {
            // A volume is closed when fewer than four bytes are left, so it may be up to three
            // bytes short of full. For the first, the 12 bytes of the archive header come on top
            // of the space given.
            EXPECT_GE(volume.size(), i == 0 ? 20000u - 3 + 12 : 30000u - 3);
        }
    }
    EXPECT_TRUE(joined == packed.blocks);
    EXPECT_EQ(volumes.changes, 3);
}

TEST_F(CompressEntryTest, VolumeWithFewerThanFourBytesLeftIsClosedAfterTheBlock) {
    // One block of exactly the space left but for 3 bytes: the entry goes on after a
    // continuation header that holds no data.
    const Bytes data = encoder_test::RandomBytes(1000, 8);  // stored: 1003 bytes
    WriteDos("C:\\S", data);
    FakeVolumes volumes;
    volumes.capacity = 30000;
    // Header and block leave three bytes, one below the reserve, so the change comes although the
    // block fitted whole and no other follows.
    volumes.bytesLeft = 35 + 1003 + 3;
    run.volumes = &volumes;
    Compress("S", Method::Fast);
    ASSERT_EQ(volumes.changes, 1);
    const EntryHeader first = HeaderAt(ReadDos("C:\\ARC.ZEB"), kArchiveHeaderSize);
    EXPECT_EQ(first.flags, EntryFlags::kContinuesOnNext);
    EXPECT_EQ(first.entryLength, 35u + 1003);
    const Bytes next = ReadDos("C:\\V.001");
    ASSERT_EQ(next.size(), kArchiveHeaderSize + kEntryHeaderSize);
    const EntryHeader last = HeaderAt(next, kArchiveHeaderSize);
    EXPECT_EQ(last.flags, EntryFlags::kContinuesPrevious);
    // The continuation was opened before the driver knew that the file had ended, so its entry is
    // a header alone. It still has to carry the check value.
    EXPECT_EQ(last.entryLength, 35u);
    CheckValue check{};
    UpdateCheckValue(check, data);
    EXPECT_EQ(last.checkValue, check);
}

TEST_F(CompressEntryTest, EntryWhoseHeaderDoesNotFitBeginsOnTheNextVolume) {
    WriteDos("C:\\SUB\\X", Bytes(100, 'x'));
    FakeVolumes volumes;
    volumes.capacity = 30000;
    // Equality already moves the entry: a header that just fitted would leave no room for data.
    volumes.bytesLeft = 35 + 4;  // header size 39 is not below it
    run.volumes = &volumes;
    Compress("SUB\\X", Method::Fast);
    ASSERT_EQ(volumes.changes, 1);
    EXPECT_EQ(volumes.continuation, (std::vector<bool>{false}));
    // The space is tested before the provisional header is written, so the first volume keeps
    // nothing but its archive header.
    EXPECT_EQ(ReadDos("C:\\ARC.ZEB").size(), kArchiveHeaderSize);
    const Bytes next = ReadDos("C:\\V.001");
    const EntryHeader h = HeaderAt(next, kArchiveHeaderSize);
    EXPECT_EQ(h.flags, 0);
    EXPECT_EQ(h.pathLength, 4);
    EXPECT_EQ(kArchiveHeaderSize + h.entryLength, next.size());
}

TEST_F(CompressEntryTest, EscAtTheVolumePromptBreaksOff) {
    WriteDos("C:\\R", encoder_test::RandomBytes(40000, 9));
    FakeVolumes volumes;
    volumes.capacity = 30000;
    // Less than the first stored block needs, so the prompt comes in the middle of that block.
    volumes.bytesLeft = 20000;
    volumes.refuseAt = 0;
    run.volumes = &volumes;
    Compress("R", Method::Fast);
    EXPECT_TRUE(run.breakFlag);
    // A block is reported only when all of it has been written, and this one was cut off by the
    // refused change.
    EXPECT_TRUE(progress.blocks.empty());
    const EntryHeader h = HeaderAt(ReadDos("C:\\ARC.ZEB"), kArchiveHeaderSize);
    EXPECT_EQ(h.flags, EntryFlags::kContinuesOnNext);  // rewritten before the change
}

// A fixed time stamp, so that the runs compared write the same entry headers.
void StampDos(const std::string& path) {
    os::File f;
    ASSERT_EQ(os::Open(f, path, os::Access::ReadWrite), 0);
    ASSERT_EQ(os::SetFileTime(f, 0x5A8C6000), 0);
    ASSERT_EQ(os::Close(f), 0);
}

// Files packed ahead on threads that change size or fail to read before or while their entry
// is written: the archive, or the fault, of the entry driver reading them itself on one thread.
class PackedAheadTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("packed_ahead");
    // B.BIN lies alone on a second drive, so a read fault there touches neither the archive nor
    // the other two sources.
    std::string other = os::testing::TempDir("packed_ahead_d");
    os::testing::ScopedDrives drives{{'C', root}, {'D', other}};
    static constexpr int kDriveD = 4;
    static constexpr unsigned kThreads = 2;
    // What is read of B.BIN ahead once three of its blocks are taken, at most; B.BIN is longer.
    static constexpr uint32_t kReadAhead = (kAheadBlocksPerThread * kThreads + 1 + 4) * kChunkSize;
    // Longer than what is read ahead by 400000 bytes, so the file can be cut while its blocks are
    // taken, at a point the reading has not reached yet.
    static constexpr uint32_t kBSize = kReadAhead + 400000;

    // Called before each entry (block 0) and after each of its blocks (1, 2, ...).
    struct HookedProgress : FakeProgress {
        std::function<void(int, int)> hook;
        int entry = 0;
        void BlockDone(uint32_t rawBytes) override {
            FakeProgress::BlockDone(rawBytes);
            // Runs after the block was counted. Pack empties the list before each entry, so the
            // number is that of the block within its entry.
            hook(entry, static_cast<int>(blocks.size()));
        }
    };
    struct Result {
        Bytes archive;
        IoFault fault;
    };

    // Text that packs well and depends only on the count and the seed, so every run gets the same
    // bytes. The last line is cut to reach the exact count.
    static Bytes Text(size_t count, int seed) {
        std::string text;
        for (int i = 0; text.size() < count; ++i)
            text += "line " + std::to_string(i * seed % 9973) + " of the text\r\n";
        text.resize(count);
        return Bytes(text.begin(), text.end());
    }
    // Called before every run, because a case may have changed the size of B.BIN in the one
    // before.
    void PutFiles() {
        WriteDos("C:\\ARC.ZEB", Bytes(kArchiveHeaderSize, 0));
        WriteDos("C:\\A.TXT", Text(100000, 7));
        // The three parts add up to kBSize, which therefore has to stay above 700000: below that,
        // the unsigned length of the last part would wrap.
        WriteDos("D:\\B.BIN", Join({Text(600000, 11), encoder_test::RandomBytes(100000, 5),
                                    Text(kBSize - 700000, 13)}));
        WriteDos("C:\\C.TXT", Text(50000, 17));
        for (const char* path : {"C:\\A.TXT", "D:\\B.BIN", "C:\\C.TXT"}) StampDos(path);
    }
    // A.TXT, D:\B.BIN and C.TXT packed in turn, with the threads or without; the first fault.
    // listedB: the size of B.BIN when the list was made.
    Result Pack(Method method, bool threaded, const std::function<void(int, int)>& hook,
                uint32_t listedB) {
        PutFiles();
        HookedProgress progress;
        progress.hook = hook;
        CompressRun run;
        run.memory = &encoder_test::PackingMemory(method);
        run.progress = &progress;
        // Declared before ahead, which holds on to the threads, so that ahead is destroyed first.
        std::optional<BlockThreads> threads;
        std::optional<PackAhead> ahead;
        const std::vector<std::string> paths = {"C:\\A.TXT", "D:\\B.BIN", "C:\\C.TXT"};
        if (threaded) {
            threads.emplace(kThreads);
            ahead.emplace(
                *threads, method,
                std::vector<AheadFile>{{paths[0], 100000}, {paths[1], listedB}, {paths[2], 50000}});
            run.threads = &*threads;
            run.ahead = &*ahead;
        }
        os::File archive;
        EXPECT_EQ(os::Open(archive, "C:\\ARC.ZEB", os::Access::ReadWrite), 0);
        Result result;
        // A fault ends the run, so the files after it are not packed.
        for (size_t i = 0; i < paths.size() && !result.fault; ++i) {
            progress.entry = static_cast<int>(i);
            progress.blocks.clear();
            hook(progress.entry, 0);
            result.fault = CompressEntry(run, archive, paths[i]);
        }
        os::Close(archive);
        result.archive = ReadDos("C:\\ARC.ZEB");
        return result;
    }
};

void ResizeDos(const std::string& path, uint32_t size) {
    os::File f;
    ASSERT_EQ(os::Open(f, path, os::Access::ReadWrite), 0);
    uint32_t now = 0;
    ASSERT_EQ(os::Size(f, now), 0);
    if (size < now) {
        ASSERT_EQ(os::Seek(f, size), 0);
        ASSERT_EQ(os::Truncate(f), 0);
    } else {
        ASSERT_EQ(os::Seek(f, now), 0);
        // The fixed seed gives the run with threads and the one without the same added bytes.
        const Bytes more = encoder_test::RandomBytes(size - now, 9, 40);
        ASSERT_EQ(os::Write(f, more).count, more.size());
    }
    ASSERT_EQ(os::Close(f), 0);
    // Writing changes the file's time, which goes into the entry header; without the old stamp the
    // archives could differ in that field alone.
    StampDos(path);
}

TEST_F(PackedAheadTest, AFileChangedOrUnreadableWhileReadAheadGivesTheEntryOfOneThread) {
    // Held as an optional so that the fault can begin and end at chosen points of a run, not with
    // a scope.
    std::optional<os::testing::ScopedFault> fault;
    const auto unreadable = [&] {
        fault.emplace(os::testing::ScopedFault::Kind::ReadError, kDriveD);
    };
    struct Case {
        const char* name;
        int entry, block;  // where the change happens
        std::function<void()> change;
        int readableAgainAt;  // the entry before which the drive reads again (-1: never)
        bool faults;          // the run ends with a read fault
        uint32_t listedB = kBSize;
    };
    // A change at entry 0, block 2 falls while A.TXT is packed, which has four blocks, so B.BIN
    // differs from its listed size before its turn. Entry 1, block 3 falls after the third block
    // of B.BIN. The temporary read fault is lifted before entry 1: packing on one thread never
    // meets it, so packing ahead must not report it. The last case changes no file but lists 50000
    // bytes for B.BIN.
    const std::vector<Case> cases = {
        {"shrinks before its entry", 0, 2, [] { ResizeDos("D:\\B.BIN", kBSize - 400000); }, -1,
         false},
        {"grows before its entry", 0, 2, [] { ResizeDos("D:\\B.BIN", kBSize + 70000); }, -1, false},
        {"shrinks while its blocks are taken", 1, 3,
         [] { ResizeDos("D:\\B.BIN", kReadAhead + 123457); }, -1, false},
        {"unreadable while read ahead", 0, 0, unreadable, 1, false},
        {"unreadable while its blocks are taken", 1, 3, unreadable, -1, true},
        {"listed below the size packed in blocks", -1, 0, [] {}, -1, false, 50000},
    };
    for (const Method method : {Method::SuperFast, Method::Normal}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(method));
            Result results[2];
            for (const bool threaded : {false, true}) {
                // Indexed by the flag: 0 holds the run without threads, which is the reference,
                // and 1 the run with them.
                results[threaded] = Pack(
                    method, threaded,
                    [&](int entry, int block) {
                        if (entry == c.readableAgainAt && block == 0) fault.reset();
                        if (entry == c.entry && block == c.block) c.change();
                    },
                    c.listedB);
                // The fault that no entry lifts would otherwise stay in force for the next run.
                fault.reset();
            }
            EXPECT_EQ(results[1].fault.ioResult, results[0].fault.ioResult);
            // The reference is held to the case's own expectation, so two runs that agree on a
            // wrong outcome do not pass.
            EXPECT_EQ(static_cast<bool>(results[0].fault), c.faults);
            // After a fault only the error is compared, not how much of the broken entry had been
            // written by then.
            if (!c.faults) {
                EXPECT_TRUE(results[1].archive == results[0].archive);
            }
        }
    }
}

}  // namespace
}  // namespace zeb
