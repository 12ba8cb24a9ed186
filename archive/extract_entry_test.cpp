// extract_entry_test.cpp — the extraction driver on real files: refills, output, test mode,
// check value, progress, Esc, damage, volume changes and the judge rule.
#include "archive/extract_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "codec/testing/block_writer.h"
#include "codec/testing/codec_testing.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using ByteVector = std::vector<uint8_t>;

// Checks the extraction driver against entries encoded in the test and written to files on a
// mapped C: drive. A fixture writes the archive, runs ExtractEntry with a fake progress window
// and, where needed, a fake volume set, then reads the output back. Two tests treat the driver's
// own result as the reference: they unpack the same entry through DecodeInMemory or a
// StreamedEntry, replay it and compare result, counts and output. Progress counts add up over runs
// within a test, so a test that counts again resets them first. The last two tests check the judge
// rule and the volume extension without files.
class FakeProgress : public EntryProgress {
  public:
    uint64_t bytes = 0;
    // The driver also calls BlockDone once for the missing rest of a damaged entry, so blocks can
    // be one more than the blocks decoded.
    int blocks = 0, entries = 0;
    // The count starts at 0 and only grows, so -1 is never matched and Esc stays unseen.
    int escAfterBlocks = -1;  // Esc is seen after this many blocks
    void BlockDone(uint32_t rawBytes) override {
        bytes += rawBytes;
        ++blocks;
    }
    void EntryDone() override { ++entries; }
    // The driver asks after BlockDone has counted the block, so a value of 2 stops it with two
    // blocks written and counted.
    bool EscPressed() override { return blocks == escAfterBlocks; }
    void NewLine() override {}
    void WriteText(std::string_view) override {}
    void MoveToColumn(int) override {}
};

// Opens the next file of a list; the flags given are those of each volume's part.
class FakeVolumes : public VolumeSource {
  public:
    std::vector<std::string> paths;
    // Runs parallel to paths: flags[i] belongs to the volume opened from paths[i]. The flags of
    // the first part come from the job instead.
    std::vector<uint8_t> flags;
    size_t next = 0;
    bool refuse = false;
    // Reopens the driver's own file object, which then reads from byte 0: these volumes hold bare
    // entry data with no header in front. A false return leaves Fault() empty, so the driver
    // reports a break and not a fault.
    bool NextVolume(os::File& archive, uint8_t& partFlags) override {
        if (refuse || next >= paths.size()) return false;
        EXPECT_EQ(os::Close(archive), 0);
        EXPECT_EQ(os::Open(archive, paths[next], os::Access::Read), 0);
        partFlags = flags[next];
        ++next;
        return true;
    }
    const EntryHeader& PartHeader() const override { return part; }
    EntryHeader part;
};

// Each test gets a new fixture object, so the counts in progress start at zero and escAfterBlocks
// at -1.
class ExtractEntryTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("extract_entry");
    // Declared after root because members are initialized in order and the mapping needs the
    // directory's path.
    os::testing::ScopedDrives drives{{'C', root}};
    testing::DecodingMemory m;
    FakeProgress progress;

    // A failed ASSERT leaves only this helper; the calling test goes on.
    static void WriteDos(const std::string& path, const ByteVector& bytes) {
        os::File f;
        ASSERT_EQ(os::Create(f, path), 0);
        ASSERT_EQ(os::Write(f, bytes).count, bytes.size());
        ASSERT_EQ(os::Close(f), 0);
    }
    // Returns a value, so it has to use EXPECT: the ASSERT macros work only in functions returning
    // void.
    static ByteVector ReadDos(const std::string& path) {
        os::File f;
        EXPECT_EQ(os::Open(f, path, os::Access::Read), 0);
        uint32_t size = 0;
        os::Size(f, size);
        ByteVector bytes(size);
        if (size != 0) {
            EXPECT_EQ(os::Read(f, bytes).count, size);
        }
        os::Close(f);
        return bytes;
    }

    // Extracts from C:\ARC.BIN at an offset, into C:\OUT.BIN or in test mode.
    ExtractResult Extract(uint32_t offset, uint32_t size, uint8_t flags, bool test,
                          VolumeSource* volumes = nullptr) {
        os::File archive, output;
        EXPECT_EQ(os::Open(archive, "C:\\ARC.BIN", os::Access::Read), 0);
        // The driver reads from wherever the file stands, so the seek to the entry's data must
        // come before ExtractEntry.
        EXPECT_EQ(os::Seek(archive, offset), 0);
        if (!test) {
            EXPECT_EQ(os::Create(output, "C:\\OUT.BIN"), 0);
        }
        ExtractJob job;
        job.archive = &archive;
        job.output = test ? nullptr : &output;
        job.uncompressedSize = size;
        job.flags = flags;
        job.progress = &progress;
        job.volumes = volumes;
        const ExtractResult r = ExtractEntry(m.memory, job);
        // After a volume change this closes the volume opened last, as NextVolume has already
        // closed the earlier ones.
        os::Close(archive);
        if (!test) os::Close(output);
        return r;
    }

    // One way of unpacking an entry compared with the driver.
    struct ReplayCase {
        const char* what;
        ByteVector file;
        // The size the entry claims, which may be more than the file's data gives.
        uint32_t size;
        int esc;
    };
    // Whole, damaged (flipped), cut short, longer than its data and broken off by Esc.
    static std::vector<ReplayCase> ReplayCases(const ByteVector& blocks, const ByteVector& flipped,
                                               uint32_t size) {
        // 40000 bytes are more than one 32003-byte refill, so the refills of an entry followed by
        // them are never cut short by the end of the file.
        const ByteVector after = testing::RandomBytes(40000, 11);
        return {
            {"whole", testing::Concat({blocks, after}), size, -1},
            {"damaged", testing::Concat({flipped, after}), size, -1},
            {"cut short", ByteVector(blocks.begin(), blocks.end() - 5), size, -1},
            {"longer than its data", testing::Concat({blocks, blocks}), size + 50000, -1},
            {"Esc", testing::Concat({blocks, after}), size, 2},
        };
    }
    // Unpacks the case with the driver and with replay (given the job without its archive),
    // both extracting and testing, and expects the same result, counts and output.
    void ExpectAsTheDriver(const ReplayCase& c,
                           const std::function<ExtractResult(ExtractJob&, bool test)>& replay) {
        for (const bool test : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (test ? " testing" : " extracting"));
            WriteDos("C:\\ARC.BIN", c.file);
            // Assigning {} also puts escAfterBlocks back to -1, so the case's value has to be set
            // after it, here and before the replay.
            progress = {};
            progress.escAfterBlocks = c.esc;
            const ExtractResult direct = Extract(0, c.size, 0, test);
            const FakeProgress directProgress = progress;
            // Read now, because the replay creates the same OUT.BIN again.
            const ByteVector directOut = test ? ByteVector{} : ReadDos("C:\\OUT.BIN");

            progress = {};
            progress.escAfterBlocks = c.esc;
            os::File output;
            if (!test) {
                ASSERT_EQ(os::Create(output, "C:\\OUT.BIN"), 0);
            }
            // The job's flags stay 0, the value the driver run was given, and its archive stays
            // null: a replay gets its input from its own source.
            ExtractJob job;
            job.output = test ? nullptr : &output;
            job.uncompressedSize = c.size;
            job.progress = &progress;
            const ExtractResult replayed = replay(job, test);
            if (!test) os::Close(output);
            EXPECT_EQ(replayed.checkValue, direct.checkValue);
            EXPECT_EQ(replayed.bytesDone, direct.bytesDone);
            EXPECT_EQ(replayed.damaged, direct.damaged);
            EXPECT_EQ(replayed.broken, direct.broken);
            EXPECT_EQ(progress.bytes, directProgress.bytes);
            EXPECT_EQ(progress.blocks, directProgress.blocks);
            EXPECT_EQ(progress.entries, directProgress.entries);
            if (!test) {
                // Compared inside EXPECT_TRUE, so a mismatch does not print the whole contents of
                // both files.
                EXPECT_TRUE(ReadDos("C:\\OUT.BIN") == directOut);
            }
        }
    }
};

TEST_F(ExtractEntryTest, WritesTheDataAndTestModeComputesTheSameCheckValue) {
    const ByteVector data = testing::SampleText(100000, 5);
    const ByteVector blocks = testing::EncodeEntry(data, false, true);
    // Another entry's bytes follow: the refill reads them but never uses them.
    WriteDos("C:\\ARC.BIN",
             testing::Concat({ByteVector(7, 0xEE), blocks, ByteVector(40000, 0x55)}));
    // Computed over the data in one call, while the driver updates it block by block; both must
    // give the same value.
    CheckValue expected{};
    UpdateCheckValue(expected, data);

    const ExtractResult r = Extract(7, static_cast<uint32_t>(data.size()), 0, false);
    EXPECT_FALSE(r.damaged);
    EXPECT_FALSE(r.broken);
    EXPECT_EQ(r.checkValue, expected);
    EXPECT_EQ(r.bytesDone, data.size());
    EXPECT_TRUE(ReadDos("C:\\OUT.BIN") == data);
    EXPECT_EQ(progress.bytes, data.size());  // restored counts, line feeds included
    // 100000 bytes in blocks of up to 32000 make three full blocks and one of 4000.
    EXPECT_EQ(progress.blocks, 4);
    EXPECT_EQ(progress.entries, 1);

    // The counts from the first run are still in progress and grow further here, so they are not
    // checked again.
    const ExtractResult t = Extract(7, static_cast<uint32_t>(data.size()), 0, true);
    EXPECT_EQ(t.checkValue, expected);
    EXPECT_FALSE(t.damaged);
}

TEST_F(ExtractEntryTest, EmptyEntryReadsNothingAndCountsTheFile) {
    WriteDos("C:\\ARC.BIN", {});
    // With size 0 the loop's first test, 0 >= 0, already ends the entry before any refill, so the
    // empty archive is not seen as damage.
    const ExtractResult r = Extract(0, 0, 0, false);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.checkValue, (CheckValue{0, 0, 0, 0}));
    EXPECT_EQ(progress.entries, 1);
    EXPECT_EQ(progress.blocks, 0);
    EXPECT_TRUE(ReadDos("C:\\OUT.BIN").empty());
}

TEST_F(ExtractEntryTest, SizeAMultipleOf32000EndsAfterTheBlockThatReachesIt) {
    const ByteVector data = testing::RandomBytes(64000, 9);
    const ByteVector blocks = testing::EncodeEntry(data, true, false);
    // Each stored block is 32000 data bytes behind a 3-byte header.
    ASSERT_EQ(blocks.size(), 2u * 32003);  // stored: random bytes do not compress
    WriteDos("C:\\ARC.BIN", testing::Concat({blocks, testing::RandomBytes(50000, 10)}));
    // After the second block bytesDone is 64000 and the loop stops. Had it decoded a third block
    // from the random bytes behind, the entry would end as damaged, either by a bad block or by
    // passing its size.
    const ExtractResult r = Extract(0, 64000, EntryFlags::kFixedTables, true);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(progress.blocks, 2);
    CheckValue expected{};
    UpdateCheckValue(expected, data);
    EXPECT_EQ(r.checkValue, expected);
}

TEST_F(ExtractEntryTest, EscAtABlockEndBreaksOff) {
    const ByteVector data = testing::SampleText(70000, 6);
    WriteDos("C:\\ARC.BIN", testing::EncodeEntry(data, false, false));
    progress.escAfterBlocks = 1;
    const ExtractResult r = Extract(0, static_cast<uint32_t>(data.size()), 0, false);
    EXPECT_TRUE(r.broken);
    // The first block was written and counted before Esc was asked, so its 32000 bytes stand
    // although the entry is broken off.
    EXPECT_EQ(r.bytesDone, 32000u);
    // A broken entry skips EndProgress, so the file is not counted as done.
    EXPECT_EQ(progress.entries, 0);
}

TEST_F(ExtractEntryTest, DamagedOrShortDataEndsAsDamagedAndStillCountsTheFile) {
    const ByteVector data = testing::SampleText(70000, 7);
    const ByteVector blocks = testing::EncodeEntry(data, false, false);
    // The cuts leave no data at all, less than a 3-byte block header, half of the entry, and all
    // but its last byte.
    for (size_t cut : {size_t{0}, size_t{2}, blocks.size() / 2, blocks.size() - 1}) {
        SCOPED_TRACE(cut);
        progress = {};
        WriteDos("C:\\ARC.BIN", ByteVector(blocks.begin(), blocks.begin() + cut));
        const ExtractResult r = Extract(0, static_cast<uint32_t>(data.size()), 0, true);
        EXPECT_TRUE(r.damaged);
        EXPECT_FALSE(r.broken);
        EXPECT_EQ(progress.entries, 1);
        // EndProgress reports the bytes that were never produced. With a cut of 0 no block is
        // decoded, and one BlockDone call brings in all 70000.
        EXPECT_EQ(progress.bytes, data.size());
    }
}

TEST_F(ExtractEntryTest, ContinuingEntryWithoutVolumesEndsDamaged) {
    const ByteVector data = testing::SampleText(50000, 8);
    const ByteVector blocks = testing::EncodeEntry(data, false, false);
    WriteDos("C:\\ARC.BIN", ByteVector(blocks.begin(), blocks.begin() + blocks.size() / 2));
    // The short refill finds no volume source, so input counts as ended and the block that lacks
    // its bytes fails to decode.
    EXPECT_TRUE(Extract(0, 50000, EntryFlags::kContinuesOnNext, true).damaged);
    // Whole data, but the last part says a continuation header follows.
    progress = {};
    WriteDos("C:\\ARC.BIN", blocks);
    // Here all 50000 bytes come out, and the damage is set only at the entry's end, where the
    // continue flag is still on and there is no volume to go to.
    const ExtractResult r = Extract(0, 50000, EntryFlags::kContinuesOnNext, true);
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(progress.entries, 1);
}

TEST_F(ExtractEntryTest, FollowsTheEntryAcrossVolumesOfAnySize) {
    const ByteVector data = testing::SampleText(120000, 12);
    const ByteVector blocks = testing::EncodeEntry(data, false, true);
    // Cuts inside a block header, and volumes smaller than one refill.
    ASSERT_GT(blocks.size(), 12003u);
    // The parts hold 1, 4999, 1 and 6999 bytes, then the rest up to the last 3, then those 3. The
    // first refill gets just 12000 bytes from the first four and must go on within the same
    // refill.
    const size_t cuts[] = {1, 5000, 5001, 12000, blocks.size() - 3};
    WriteDos("C:\\ARC.BIN", ByteVector(blocks.begin(), blocks.begin() + cuts[0]));
    FakeVolumes volumes;
    for (size_t i = 0; i < std::size(cuts); ++i) {
        const size_t end = i + 1 < std::size(cuts) ? cuts[i + 1] : blocks.size();
        const std::string path = "C:\\ARC." + std::to_string(i + 1);
        WriteDos(path, ByteVector(blocks.begin() + cuts[i], blocks.begin() + end));
        volumes.paths.push_back(path);
        volumes.flags.push_back(i + 1 < std::size(cuts) ? EntryFlags::kContinuesOnNext : 0);
    }
    // The data ends exactly with the last volume; an empty final part follows it.
    WriteDos("C:\\ARC.9", {});
    volumes.paths.push_back("C:\\ARC.9");
    // The fifth volume was given 0 as the last one; now that an empty part follows, it must say
    // that the entry goes on.
    volumes.flags.back() = EntryFlags::kContinuesOnNext;
    volumes.flags.push_back(0);

    const ExtractResult r = Extract(0, static_cast<uint32_t>(data.size()),
                                    EntryFlags::kContinuesOnNext, false, &volumes);
    EXPECT_FALSE(r.damaged);
    EXPECT_FALSE(r.broken);
    // All six volumes must have been opened, the empty one included, although it adds no data.
    EXPECT_EQ(volumes.next, volumes.paths.size());
    EXPECT_TRUE(ReadDos("C:\\OUT.BIN") == data);
}

TEST_F(ExtractEntryTest, FullStoredBlockEndingItsVolumeStillReadsTheEmptyLastPart) {
    // The refill of the 32003-byte block is not short, yet the entry's last part is on the
    // next volume: the driver changes the volume at the entry's end.
    const ByteVector data = testing::RandomBytes(32000, 15);
    WriteDos("C:\\ARC.BIN", testing::StoredBlock(data));
    WriteDos("C:\\ARC.001", {});
    FakeVolumes volumes;
    volumes.paths = {"C:\\ARC.001"};
    volumes.flags = {0};
    const ExtractResult r = Extract(0, 32000, EntryFlags::kContinuesOnNext, true, &volumes);
    EXPECT_FALSE(r.damaged);
    // Would be 0 if the driver changed volumes only on short reads.
    EXPECT_EQ(volumes.next, 1u);
    EXPECT_EQ(progress.entries, 1);
}

TEST_F(ExtractEntryTest, ABrokenOffVolumeChangeSetsTheBreakFlag) {
    const ByteVector data = testing::SampleText(50000, 13);
    const ByteVector blocks = testing::EncodeEntry(data, false, false);
    // 100 bytes are far short of a refill, so the driver asks for the next volume before it
    // decodes anything.
    WriteDos("C:\\ARC.BIN", ByteVector(blocks.begin(), blocks.begin() + 100));
    FakeVolumes volumes;
    volumes.refuse = true;
    const ExtractResult r = Extract(0, 50000, EntryFlags::kContinuesOnNext, true, &volumes);
    EXPECT_TRUE(r.broken);
    EXPECT_EQ(progress.entries, 0);
}

TEST_F(ExtractEntryTest, ReadErrorsAndAFullDiskStopTheEntryWithTheirFault) {
    const ByteVector data = testing::SampleText(50000, 14);
    WriteDos("C:\\ARC.BIN", testing::EncodeEntry(data, false, false));
    {
        // The driver tries a read kReadAttempts times, so the fault shows in the result only if it
        // outlasts all the retries. The inner scope ends it before the disk-full part begins.
        os::testing::ScopedFault fault(os::testing::ScopedFault::Kind::ReadError, 3);
        const ExtractResult r = Extract(0, 50000, 0, true);
        EXPECT_NE(r.fault.ioResult, 0);
        EXPECT_FALSE(r.fault.diskFull);
        // The first refill already fails, so no block was decoded.
        EXPECT_EQ(r.bytesDone, 0u);
    }
    EXPECT_EQ(progress.entries, 0);
    {
        os::testing::ScopedFault fault(os::testing::ScopedFault::Kind::DiskFullAfter, 3, 1000);
        const ExtractResult r = Extract(0, 50000, 0, false);
        EXPECT_TRUE(r.fault.diskFull);
        EXPECT_EQ(r.fault.ioResult, 0);
        // A block is added to bytesDone only after its write succeeded, so the one that met the
        // full disk is left out.
        EXPECT_LT(r.bytesDone, 50000u);
    }
    EXPECT_EQ(progress.entries, 0);
}

// An entry decoded in memory and replayed gives what the driver gives from the file: output,
// check value, counts, damage, Esc; bytes it would need beyond those read make it not whole.
TEST_F(ExtractEntryTest, DecodedInMemoryIsReplayedAsTheDriverUnpacks) {
    const ByteVector data = testing::SampleText(100000, 8);
    const ByteVector blocks = testing::EncodeEntry(data, false, true);
    ByteVector flipped = blocks;
    flipped[blocks.size() / 2] ^= 0x21;
    const uint32_t size = static_cast<uint32_t>(data.size());
    for (const ReplayCase& c : ReplayCases(blocks, flipped, size)) {
        ExpectAsTheDriver(c, [&](ExtractJob& job, bool test) {
            DecodedEntry decoded;
            decoded.packed = c.file;
            // Makes a refill past the end of packed come back short, as at the end of a file.
            // Without it the cut-short case would be an overrun and not a damaged entry.
            decoded.toFileEnd = true;
            decoded.uncompressedSize = c.size;
            decoded.keepBytes = !test;
            DecodeInMemory(m.memory, decoded);
            EXPECT_TRUE(decoded.whole);
            return ReplayDecoded(decoded, job);
        });
    }
    DecodedEntry partial;
    partial.packed.assign(blocks.begin(), blocks.begin() + blocks.size() / 2);
    partial.uncompressedSize = size;
    // The refill asks for more than is left and packed is not marked as reaching the file's end,
    // so the decoding cannot tell damage from bytes not yet read and gives up.
    DecodeInMemory(m.memory, partial);
    EXPECT_FALSE(partial.whole);
    partial.toFileEnd = true;
    // The same entry can be decoded again: results are cleared at the start and packed is left as
    // it was. Now the missing bytes are truly missing, so the entry is whole and damaged.
    DecodeInMemory(m.memory, partial);
    EXPECT_TRUE(partial.whole);
    EXPECT_TRUE(partial.result.damaged);
}

// A streamed entry, decoded on a thread while the test's thread supplies its input and takes
// its blocks, gives what the driver gives from the file: output, check value, counts, damage,
// Esc. Its input runs through the window more than once, and more blocks come than are kept.
TEST_F(ExtractEntryTest, StreamedOnAThreadIsReplayedAsTheDriverUnpacks) {
    // The random part does not compress, so it alone is larger than the 2 MiB window and makes it
    // wrap. The text part alone gives more than the 64 blocks kept.
    const ByteVector data = testing::Concat(
        {testing::RandomBytes(StreamedEntry::kInputWindow + 300000, 5),
         testing::SampleText(StreamedEntry::kBlocksKept * kMaxBlockLength + 70000, 8)});
    const ByteVector blocks = testing::EncodeEntry(data, false, false);
    ByteVector flipped = blocks;
    // Near the end of the data, so the damage comes after the window has wrapped and many blocks
    // have been taken.
    flipped[blocks.size() - 20000] ^= 0x21;
    const uint32_t size = static_cast<uint32_t>(data.size());
    std::vector<ReplayCase> cases = ReplayCases(blocks, flipped, size);
    // The data makes about 142 blocks of 32000 bytes, so Esc after 120 comes when far more than
    // the 64 kept blocks have passed through. The new case copies the file out of cases before
    // push_back can move the vector's elements.
    cases.push_back({"Esc late", cases[0].file, size, 120});
    testing::DecodingMemory threadMemory;
    for (const ReplayCase& c : cases) {
        ExpectAsTheDriver(c, [&](ExtractJob& job, bool test) {
            os::File archive;
            EXPECT_EQ(os::Open(archive, "C:\\ARC.BIN", os::Access::Read), 0);
            StreamedEntry stream(0, c.size, 0, !test);
            // Supply seeks by itself, so the file needs no positioning. This puts up to 256 KiB in
            // the window before the decoding starts; Take supplies the rest.
            stream.Supply(archive);
            std::thread decoding([&] { stream.Decode(threadMemory.memory); });
            const ExtractResult streamed = ReplayStreamed(archive, stream, job);
            // Must come before join. When Esc stops an extraction after 2 blocks, the decoding can
            // have kept only 64 more of about 142 and then waits for room that nobody makes; the
            // cancel wakes it, and without it join would not return.
            stream.Cancel();
            // The thread uses stream and threadMemory, so it must end before stream goes out of
            // scope and before the next case decodes into the same buffers.
            decoding.join();
            os::Close(archive);
            return streamed;
        });
    }
}

TEST(EntryCheckGood, FollowsThePasswordRule) {
    const CheckValue plain{0x04, 0x62, 0x63, 0x64};  // "abcde"
    const PasswordKey key = FoldPasswordKey("GEHEIM");
    const PasswordKey wrong = FoldPasswordKey("FALSCH");
    EntryHeader open;
    open.checkValue = plain;
    EntryHeader locked;
    locked.flags = EntryFlags::kPassword;
    // Stored as a protected entry holds it: XOR with the same key again gives plain, while another
    // key, or no password, leaves a value that differs from the computed one.
    locked.checkValue = XorKey(plain, key);
    ExtractResult good;
    good.checkValue = plain;
    ExtractResult damaged = good;
    // Its check value still matches, so only the damaged flag can make the entry fail.
    damaged.damaged = true;
    const struct {
        const char* what;
        const ExtractResult& result;
        const EntryHeader& header;
        const PasswordKey& key;
        bool given, expected;
    } cases[] = {
        {"plain entry", good, open, key, false, true},
        {"plain entry, password given", good, open, key, true, true},
        {"protected, right password", good, locked, key, true, true},
        {"protected, no password", good, locked, key, false, false},
        {"protected, wrong password", good, locked, wrong, true, false},
        {"damaged data", damaged, open, key, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryCheckGood(c.result, c.header, c.key, c.given), c.expected) << c.what;
}

TEST(NextVolumeExtension, CountsOnFromANumberElseStartsAtOne) {
    const struct {
        std::string_view in, out;
    } cases[] = {{".ZEB", ".001"}, {".007", ".008"}, {".099", ".100"}, {".999", ".001"},
                 {"", ".001"},     {".", ".001"},    {".1", ".002"},   {".0A1", ".001"}};
    for (const auto& c : cases) EXPECT_EQ(NextVolumeExtension(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zeb
