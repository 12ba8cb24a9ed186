// volumes_test.cpp — "MVA" and "extractmva" on an emulated floppy, the disks changed at the
// prompts as a user changes them.
#include "engine/volumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/extract_command.h"
#include "engine/testing/engine_testing.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::Frame;
using testing::ParsedArchive;
using testing::RunResult;
using testing::Sandbox;
namespace fs = std::filesystem;

// Expected texts are written with CP437 bytes, such as \x84 for ä, and converted here to compare
// with the frames.
std::string Utf8(std::string_view cp437) { return testing::Cp437(cp437); }

// A numeric extension is counted on and filled up to three digits, so .5 gives .006. An extension
// that is not a number, or none at all, starts the count at 001.
TEST(NextVolumePath, CountsOnFromTheExtension) {
    const struct {
        std::string_view from, to;
    } cases[] = {
        {"A:\\SET.ZEB", "A:\\SET.001"},
        {"A:\\SET.001", "A:\\SET.002"},
        {"A:\\SET.007", "A:\\SET.008"},
        {"A:\\SET.099", "A:\\SET.100"},
        {"A:\\SET.998", "A:\\SET.999"},
        {"A:\\SET.999", "A:\\SET.001"},  // after 999 comes 001
        {"B:\\DIR\\SET", "B:\\DIR\\SET.001"},
        {"A:\\SET.5", "A:\\SET.006"},
        {"A:\\SET.X1", "A:\\SET.001"},
    };
    for (const auto& c : cases) EXPECT_EQ(NextVolumePath(c.from), c.to) << c.from;
}

// The block limit is 32050, so 20001, just past the first limit, is still refused. The step from
// 32049 to 32050 is where the answer changes.
TEST(DiskAccepted, NeedsMoreThan20000BytesAndRoomForAWholeBlock) {
    EXPECT_FALSE(DiskAccepted(20000));
    EXPECT_FALSE(DiskAccepted(20001));  // the rest of a block could need 32003 bytes
    EXPECT_FALSE(DiskAccepted(12 + 35 + 32003 - 1));
    EXPECT_TRUE(DiskAccepted(12 + 35 + 32003));
    EXPECT_FALSE(DiskAccepted(-1));
}

// A drive A: whose disks are folders: the one in the drive and the ones on the shelf.
class Floppies {
  public:
    // The capacity holds for the drive, whichever disk is in it, so all disks of a test are the
    // same size.
    Floppies(Sandbox& box, uint32_t capacity) : box_(box) {
        box_.MapDrive('A', capacity);
        shelf_ = box_.Root() + "/shelf";
        fs::create_directories(shelf_);
    }
    // Takes the disk out of the drive and puts it on the shelf; the drive is empty then.
    void Eject() {
        // Disks are numbered in the order they are taken out, so after a packing run disk 0 holds
        // the first volume. Ejecting an empty drive still makes a numbered disk.
        const std::string disk = shelf_ + "/" + std::to_string(disks_++);
        fs::create_directories(disk);
        for (const auto& e : fs::directory_iterator(box_.Drive('A')))
            fs::rename(e.path(), disk + "/" + e.path().filename().string());
    }
    // Puts disk n (from 0) into the drive, after taking out whatever is there.
    void Insert(int n) {
        // What is in the drive is deleted, not put back on the shelf. The shelf's disks are copied
        // in, so they stay whole and can be inserted any number of times.
        for (const auto& e : fs::directory_iterator(box_.Drive('A'))) fs::remove_all(e.path());
        for (const auto& e : fs::directory_iterator(shelf_ + "/" + std::to_string(n)))
            fs::copy(e.path(), box_.Drive('A') + "/" + e.path().filename().string());
    }
    int Disks() const { return disks_; }
    // The volume file of disk n.
    Bytes Volume(int n, std::string_view name) const {
        return testing::ReadHostFile(shelf_ + "/" + std::to_string(n) + "/" + std::string(name));
    }
    std::vector<std::string> Files(int n) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(shelf_ + "/" + std::to_string(n)))
            names.push_back(e.path().filename().string());
        // Sorted because a directory iterator promises no order, and tests compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    Sandbox& box_;
    std::string shelf_;
    int disks_ = 0;
};

// The prompts for packing and unpacking both begin with these words, and a find result of 0 means
// the row starts with them. The literal is split after \x84 because the c that follows would be
// read as another hex digit.
bool IsDiskPrompt(const Frame& f) {
    return f.Row(25).find(Utf8("N\x84"
                               "chste Diskette")) == 0;
}

class MultiVolume : public ::testing::Test {
  protected:
    MultiVolume() : box("mva") { box.InstallProgram("RZEB.ovl"); }

    // Keeps a copy under the same path, which Pack uses for the byte total and ExpectAllBack for
    // comparing. A file written to the sandbox by other means is not compared.
    void Put(std::string_view path, const Bytes& bytes) {
        testing::WriteHostFile(box.Host("C:\\" + std::string(path)), bytes);
        files[std::string(path)] = bytes;
    }
    Bytes Get(std::string_view dosPath) const { return testing::ReadHostFile(box.Host(dosPath)); }

    // "MVA": at every disk prompt the full disk goes to the shelf and Enter is pressed.
    RunResult Pack(Floppies& drive, std::string_view archive, const std::vector<std::string>& list,
                   std::string_view commentFile = "", std::string_view password = "") {
        RequestHeader header = testing::MakeHeader("MVA", archive, "C:\\");
        header.options.methodLetter = 'f';
        header.commentFile = commentFile;
        header.password = password;
        int32_t total = 0;
        // The index operator adds an empty entry for an unknown name, and ExpectAllBack would then
        // look for that file too, so listed names must match those given to Put.
        for (const std::string& item : list) total += static_cast<int32_t>(files[item].size());
        header.numbers.fileCount = static_cast<int32_t>(list.size());
        header.numbers.byteTotal = total;
        prompts.clear();
        const RunResult r = testing::RunEngine(
            box, header, list, "C:\\", [&](const Frame& f, int) -> std::optional<std::string> {
                // The frame is noted before the disk goes out. Eject leaves the drive empty, so
                // the Enter that follows finds a blank disk with its full capacity.
                if (IsDiskPrompt(f)) {
                    prompts.push_back(f.Text(25, 1, 80));
                    drive.Eject();
                }
                return "\r";
            });
        // No prompt follows the last volume, so it is still in the drive. This makes the number of
        // disks one more than the number of prompts.
        drive.Eject();  // the last disk
        return r;
    }

    // "extractmva" from disk 0: at every prompt the next disk goes into the drive.
    RunResult Unpack(Floppies& drive, std::string_view archive, std::string_view password = "") {
        drive.Insert(0);
        // Emptied first, so that files of an earlier run cannot pass for the result of this one.
        fs::remove_all(box.Host("C:\\OUT"));
        fs::create_directories(box.Host("C:\\OUT"));
        RequestHeader header = testing::MakeHeader("extractmva", archive, "C:\\OUT");
        header.password = password;
        int next = 1;
        prompts.clear();
        return testing::RunEngine(box, header, {}, "C:\\",
                                  [&](const Frame& f, int) -> std::optional<std::string> {
                                      if (IsDiskPrompt(f)) {
                                          prompts.push_back(f.Text(25, 1, 80));
                                          // When the shelf has no further disk, the last one stays
                                          // in the drive.
                                          if (next < drive.Disks()) drive.Insert(next++);
                                      }
                                      return "\r";
                                  });
    }

    // Paths keep their folders: SUB\B.TXT is looked for as C:\OUT\SUB\B.TXT.
    void ExpectAllBack() {
        for (const auto& [path, bytes] : files) EXPECT_EQ(Get("C:\\OUT\\" + path), bytes) << path;
    }

    Sandbox box;
    // Contents by path below C:\, filled by Put.
    std::map<std::string, Bytes> files;
    // Row 25 at each disk prompt of the latest run; Pack and Unpack clear it when they start.
    std::vector<std::string> prompts;
};

TEST_F(MultiVolume, SetSpreadsOverDisksAndComesBackByteForByte) {
    Floppies drive(box, 40960);
    // Random bytes do not shrink, so this file alone needs three disks: two hold at most 2 * 40960
    // = 81920 bytes.
    Put("R1.DAT", testing::RandomBytes(100000, 1));
    Put("A.TXT", testing::SourceFile("engine/volumes.cpp"));
    Put("EMPTY", {});
    Put("SUB\\B.TXT", testing::Repeat("line of text\r\n", 30000));
    // The number given to Repeat is a length in bytes, not a count of copies, which is why the
    // header is expected to carry a comment length of 500.
    testing::WriteHostFile(box.Host("C:\\NOTE.TXT"), testing::Repeat("Kommentar ", 500));
    const std::vector<std::string> list = {"R1.DAT", "A.TXT", "EMPTY", "SUB\\B.TXT"};
    RunResult r = Pack(drive, "A:\\SET.ZEB", list, "NOTE.TXT");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_GE(drive.Disks(), 3);
    ASSERT_EQ(prompts.size(), static_cast<size_t>(drive.Disks() - 1));
    EXPECT_TRUE(
        prompts[0].starts_with(Utf8("N\x84"
                                    "chste Diskette A:\\SET.001       Return f\x81r weiter ")))
        << prompts[0];
    // The title starts at column 24 - 7 / 2 = 21, as SET.ZEB has 7 characters.
    EXPECT_EQ(r.Last().Find(2, " Erstelle multiple volume archiv SET.ZEB "), 24 - 7 / 2);

    // The first volume carries the counts and the comment; the others only the signature.
    const ParsedArchive first = testing::ParseArchive(drive.Volume(0, "SET.ZEB"));
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.header.fileCount, 4);
    EXPECT_EQ(first.header.commentLength, 500);
    // The file cut at the end of the volume is marked as going on, and its check value is left
    // blank there; the value belongs to the last part.
    EXPECT_EQ(first.entries.back().header.flags & EntryFlags::kContinuesOnNext,
              EntryFlags::kContinuesOnNext);
    EXPECT_EQ(first.entries.back().header.checkValue, CheckValue{});
    for (int disk = 1; disk < drive.Disks(); ++disk) {
        SCOPED_TRACE(disk);
        // The name is built for up to 9 further volumes, which the data here does not exceed.
        const std::string name = "SET.00" + std::to_string(disk);
        EXPECT_EQ(drive.Files(disk), std::vector<std::string>{name});
        const Bytes volume = drive.Volume(disk, name);
        EXPECT_EQ(Bytes(volume.begin(), volume.begin() + 12),
                  (Bytes{0xAD, 0x36, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        const ParsedArchive parsed = testing::ParseArchive(volume);
        ASSERT_TRUE(parsed.ok);
        const EntryHeader& part = parsed.entries[0].header;
        EXPECT_EQ(part.flags & EntryFlags::kContinuesPrevious, EntryFlags::kContinuesPrevious);
        // A continuation repeats neither path nor comment, so the unpacking side must keep them
        // from the first part.
        EXPECT_EQ(part.pathLength, 0);
        EXPECT_EQ(part.commentLength, 0);
    }

    r = Unpack(drive, "A:\\SET.ZEB");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(prompts.size(), static_cast<size_t>(drive.Disks() - 1));
    // The wording differs from the packing prompt: here "und Return" follows the volume's name.
    EXPECT_TRUE(
        prompts[0].starts_with(Utf8("N\x84"
                                    "chste Diskette A:\\SET.001  und Return f\x81r weiter ")))
        << prompts[0];
    ExpectAllBack();
    EXPECT_EQ(r.Last().Find(2, " Entpacke von SET.ZEB "), 33 - 7 / 2);
    const std::vector<std::string> lines = r.WorkLines();
    EXPECT_EQ(lines[1].substr(0, 10), "Kommentar ");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "C:\\OUT\\R1.DAT    CRC OK"), lines.end())
        << testing::Join(lines);
}

TEST_F(MultiVolume, BlockHeaderSplitAcrossVolumes) {
    // R1 takes 53 bytes besides its data: 12 for the archive header, 35 for its entry header and 6
    // for its blocks. With 90 bytes less data than the capacity, 90 - 53 = 37 remain.
    const uint32_t capacity = 40960;
    Floppies drive(box, capacity);
    // R1 leaves exactly 37 bytes: B's header fits with 2 bytes to spare, so B's first block
    // header is cut after its second byte.
    Put("R1.DAT", testing::RandomBytes(capacity - 90, 2));
    // Too large for what is left, so B has to go on to the next disk.
    Put("B.DAT", testing::RandomBytes(50000, 3));
    RunResult r = Pack(drive, "A:\\SET.ZEB", {"R1.DAT", "B.DAT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes first = drive.Volume(0, "SET.ZEB");
    const ParsedArchive parsed = testing::ParseArchive(first);
    ASSERT_EQ(parsed.entries.size(), 2u);
    // The length covers the entry header and only the two bytes of the block header that still
    // fitted.
    EXPECT_EQ(parsed.entries[1].header.entryLength, 35u + 2);
    // Not a byte of the disk is left over, which is what forces the cut inside the block header.
    EXPECT_EQ(first.size(), capacity);
    r = Unpack(drive, "A:\\SET.ZEB");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectAllBack();
}

TEST_F(MultiVolume, EmptyFinalContinuationCarriesTheCheckValue) {
    const uint32_t capacity = 40960;
    // The same 53 bytes of overhead apply: 55 - 53 = 2 bytes are left once R1's data is complete.
    Floppies drive(box, capacity);
    // R1's last block leaves 2 bytes: the volume is closed, and the next one starts with a
    // continuation that holds no data.
    Put("R1.DAT", testing::RandomBytes(capacity - 55, 4));
    Put("A.TXT", testing::Repeat("abc", 5000));
    // Packed with a password so that the check value in the late part is also tested in its keyed
    // form.
    RunResult r = Pack(drive, "A:\\SET.ZEB", {"R1.DAT", "A.TXT"}, "", "Pw");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(drive.Disks(), 2);
    const ParsedArchive second = testing::ParseArchive(drive.Volume(1, "SET.001"));
    ASSERT_EQ(second.entries.size(), 2u);
    const EntryHeader& last = second.entries[0].header;
    // A length equal to the header alone means that the part brings no data, only the closing
    // check value.
    EXPECT_EQ(last.entryLength, kEntryHeaderSize);
    EXPECT_EQ(last.flags, EntryFlags::kContinuesPrevious | EntryFlags::kPassword);
    // The stored value is the file's check value XORed with the key folded from the password; the
    // same XOR on unpacking brings the plain value back.
    EXPECT_EQ(last.checkValue,
              XorKey(testing::CheckValueOf(files["R1.DAT"]), FoldPasswordKey("Pw")));
    r = Unpack(drive, "A:\\SET.ZEB", "Pw");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectAllBack();
}

TEST_F(MultiVolume, EntryBegunOnAFreshVolumeIsNotLost) {
    const uint32_t capacity = 40960;
    // Here 73 - 53 = 20 bytes are left, and an entry header needs 35.
    Floppies drive(box, capacity);
    // R1 leaves 20 bytes: too few for B's header, so B begins on the next disk.
    Put("R1.DAT", testing::RandomBytes(capacity - 73, 5));
    Put("B.DAT", testing::Repeat("bbb", 2000));
    RunResult r = Pack(drive, "A:\\SET.ZEB", {"R1.DAT", "B.DAT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(drive.Disks(), 2);
    const ParsedArchive second = testing::ParseArchive(drive.Volume(1, "SET.001"));
    // Only B is on this volume. R1 ended on the first one, so no continuation stands before B.
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.entries[0].header.flags, 0);  // an ordinary entry
    EXPECT_EQ(EntryDisplayName(second.entries[0].header), "B.DAT");
    r = Unpack(drive, "A:\\SET.ZEB");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The change of disk falls between two entries, yet it is asked for just as one inside an
    // entry is.
    EXPECT_EQ(prompts.size(), 1u);
    ExpectAllBack();
}

TEST_F(MultiVolume, SetOnOneDiskIsAnArchiveWithACount) {
    // Large enough for both files, so neither run may ask for a disk.
    Floppies drive(box, 1457664);
    Put("A.TXT", testing::Repeat("small", 100));
    Put("B.TXT", testing::Repeat("other", 100));
    RunResult r = Pack(drive, "A:\\ONE.ZEB", {"A.TXT", "B.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(prompts.empty());
    // The volume is found as disk 0 because Pack puts the last disk on the shelf even when there
    // was no prompt.
    EXPECT_EQ(testing::ParseArchive(drive.Volume(0, "ONE.ZEB")).header.fileCount, 2);
    r = Unpack(drive, "A:\\ONE.ZEB");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(prompts.empty());
    ExpectAllBack();
}

TEST_F(MultiVolume, NumericFirstExtensionCountsOnFromIt) {
    Floppies drive(box, 40960);
    // 90000 random bytes exceed two disks (81920) and fit on three, so the numbers run from .005
    // to .007.
    Put("R1.DAT", testing::RandomBytes(90000, 6));
    RunResult r = Pack(drive, "A:\\SET.005", {"R1.DAT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(drive.Disks(), 3);
    EXPECT_EQ(drive.Files(1), std::vector<std::string>{"SET.006"});
    EXPECT_EQ(drive.Files(2), std::vector<std::string>{"SET.007"});
    r = Unpack(drive, "A:\\SET.005");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectAllBack();
}

TEST_F(MultiVolume, SmallNextDiskIsAskedForAgain) {
    Floppies drive(box, 40960);
    Put("R1.DAT", testing::RandomBytes(60000, 7));
    // Runs the engine directly instead of through Pack, whose answers would put a blank disk in at
    // the first prompt.
    RequestHeader header = testing::MakeHeader("MVA", "A:\\SET.ZEB", "C:\\");
    int prompt = 0;
    const RunResult r = testing::RunEngine(
        box, header, {"R1.DAT"}, "C:\\", [&](const Frame& f, int) -> std::optional<std::string> {
            if (!IsDiskPrompt(f)) return "\r";
            ++prompt;
            if (prompt == 1) {
                // The old file of 20900 bytes takes 41 * 512 = 20992 on the disk, leaving 19968,
                // which is under the limit for a next disk.
                drive.Eject();  // a disk that holds a file: 40960 - 20992 bytes free
                testing::WriteHostFile(box.Drive('A') + "/OLD.DAT", testing::RandomBytes(20900, 1));
            } else if (prompt == 2) {
                // Now the whole 40960 bytes are free, so the second Enter is accepted.
                fs::remove(box.Drive('A') + "/OLD.DAT");
            }
            return "\r";
        });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Exactly two: one refusal and one acceptance. A third would mean that the freed disk was
    // refused as well.
    EXPECT_EQ(prompt, 2);
    drive.Eject();
    EXPECT_EQ(drive.Files(1), std::vector<std::string>{"SET.001"});
}

TEST_F(MultiVolume, FirstDiskTooSmallIsRefused) {
    // Even with no comment, the 12 bytes of the archive header bring the room below the 10000
    // needed.
    Floppies drive(box, 10000);
    Put("A.TXT", testing::Repeat("a", 100));
    RequestHeader header = testing::MakeHeader("MVA", "A:\\SET.ZEB", "C:\\");
    const RunResult r = testing::RunEngine(box, header, {"A.TXT"}, "C:\\", testing::Keys({"\r"}));
    // A disk that is too small is told to the user and is no failure of the program, so the exit
    // code stays 0.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.frames.empty());
    EXPECT_TRUE(r.frames[0].Contains("Nicht genug Speicherplatz auf der Diskette frei."));
    // The refusal comes before the volume is begun, so no file may be left on the disk.
    EXPECT_TRUE(fs::is_empty(box.Drive('A')));
}

TEST_F(MultiVolume, EscAtThePromptKeepsTheFullDisks) {
    Floppies drive(box, 40960);
    Put("R1.DAT", testing::RandomBytes(100000, 8));
    RequestHeader header = testing::MakeHeader("MVA", "A:\\SET.ZEB", "C:\\");
    int prompt = 0;
    const RunResult r = testing::RunEngine(box, header, {"R1.DAT"}, "C:\\",
                                           [&](const Frame& f, int) -> std::optional<std::string> {
                                               if (!IsDiskPrompt(f)) return "\r";
                                               // Esc comes while the second disk is still in the
                                               // drive, full and closed; it is taken out after the
                                               // run to be looked at.
                                               if (++prompt == 2) return "\x1b\x1b";
                                               drive.Eject();
                                               return "\r";
                                           });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    drive.Eject();
    EXPECT_EQ(drive.Files(0), std::vector<std::string>{"SET.ZEB"});
    EXPECT_EQ(drive.Files(1), std::vector<std::string>{"SET.001"});  // complete, kept
    // The size equals the capacity, so this is a volume filled to its end and not one broken off
    // while being written.
    EXPECT_EQ(drive.Volume(1, "SET.001").size(), 40960u);
}

TEST_F(MultiVolume, EscAtThePromptWhileUnpackingErasesThePartFile) {
    Floppies drive(box, 40960);
    Put("R1.DAT", testing::RandomBytes(60000, 9));
    ASSERT_EQ(Pack(drive, "A:\\SET.ZEB", {"R1.DAT"}).exitCode, 0);
    drive.Insert(0);
    fs::create_directories(box.Host("C:\\OUT"));
    RequestHeader header = testing::MakeHeader("extractmva", "A:\\SET.ZEB", "C:\\OUT");
    int prompt = 0;
    const RunResult r = testing::RunEngine(
        box, header, {}, "C:\\", [&](const Frame& f, int) -> std::optional<std::string> {
            // The first answer is x, which leaves the prompt standing, so the second count is the
            // same prompt seen again. Counting happens only on prompt frames, because && stops
            // before the increment on the others.
            if (IsDiskPrompt(f) && ++prompt == 2) return "\x1b\x1b";
            return IsDiskPrompt(f) ? "x" : "\r";  // other keys do nothing at the prompt
        });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(prompt, 2);
    // Part of the file had been unpacked from the first volume; after Esc that piece must be gone.
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\R1.DAT")));
}

TEST_F(MultiVolume, MissingVolumeIsAskedForAgainAndDamagedOneStops) {
    Floppies drive(box, 40960);
    Put("R1.DAT", testing::RandomBytes(60000, 10));
    ASSERT_EQ(Pack(drive, "A:\\SET.ZEB", {"R1.DAT"}).exitCode, 0);
    drive.Insert(0);
    fs::create_directories(box.Host("C:\\OUT"));
    RequestHeader header = testing::MakeHeader("extractmva", "A:\\SET.ZEB", "C:\\OUT");
    int prompt = 0;
    const RunResult r = testing::RunEngine(
        box, header, {}, "C:\\", [&](const Frame& f, int) -> std::optional<std::string> {
            if (!IsDiskPrompt(f)) return "\r";
            // At the first prompt disk 0 stays in the drive, so SET.001 is not found and the
            // prompt returns.
            if (++prompt == 2) {  // the first Enter found no volume; now a damaged one
                drive.Insert(1);
                Bytes volume = testing::ReadHostFile(box.Drive('A') + "/SET.001");
                // Byte 12 is the first one behind the archive header, where the first entry
                // begins. The archive header itself stays good.
                volume[12] = 0;
                testing::WriteHostFile(box.Drive('A') + "/SET.001", volume);
            }
            return "\r";
        });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(prompt, 2);
    bool reported = false;
    // All frames are searched because later output may have replaced the message in the last one.
    for (const Frame& f : r.frames)
        reported |= f.Contains(Utf8("Archiv A:\\SET.001 ist zerst\x94rt"));
    EXPECT_TRUE(reported);
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\R1.DAT")));
}

TEST_F(MultiVolume, BadCheckValueOfASplitEntryErasesIt) {
    Floppies drive(box, 40960);
    Put("R1.DAT", testing::RandomBytes(60000, 11));
    Put("A.TXT", testing::Repeat("fine", 100));
    ASSERT_EQ(Pack(drive, "A:\\SET.ZEB", {"R1.DAT", "A.TXT"}).exitCode, 0);
    // Changed on the shelf, not in the drive, because Unpack copies the disk from there when its
    // prompt comes.
    const std::string shelfVolume = box.Root() + "/shelf/1/SET.001";
    Bytes volume = testing::ReadHostFile(shelfVolume);
    // One flipped bit in the stored value is enough: the data is whole, yet the comparison at the
    // end of R1 must fail.
    volume[12 + 17] ^= 1;  // the last part's check value
    testing::WriteHostFile(shelfVolume, volume);
    const RunResult r = Unpack(drive, "A:\\SET.ZEB");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\R1.DAT")));
    // A bad check value costs only its own entry; the walk goes on to the next one on the same
    // volume.
    EXPECT_EQ(Get("C:\\OUT\\A.TXT"), files["A.TXT"]);
    const std::vector<std::string> lines = r.WorkLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "C:\\OUT\\R1.DAT    Bad CRC! Datei wird nicht entpackt."),
              lines.end())
        << testing::Join(lines);
}

TEST_F(MultiVolume, ExtractOnTheFirstVolumeFollowsASplitEntryAndComesBack) {
    Floppies drive(box, 40960);
    Put("X.TXT", testing::Repeat("first volume", 300));
    Put("R1.DAT", testing::RandomBytes(60000, 12));
    ASSERT_EQ(Pack(drive, "A:\\SET.ZEB", {"X.TXT", "R1.DAT"}).exitCode, 0);
    ASSERT_EQ(drive.Disks(), 2);
    drive.Insert(0);
    const ParsedArchive first = testing::ParseArchive(drive.Volume(0, "SET.ZEB"));
    // X.TXT is whole on this volume, and the second entry is the first part of R1.
    ASSERT_EQ(first.entries.size(), 2u);
    fs::create_directories(box.Host("C:\\OUT"));
    RequestHeader header = testing::MakeHeader("extract", "A:\\SET.ZEB", "C:\\OUT");
    prompts.clear();
    // In the window's name order the split entry comes first.
    const std::vector<std::string> list = {OffsetRecord(first.entries[1].offset),
                                           OffsetRecord(first.entries[0].offset)};
    const RunResult r = testing::RunEngine(
        box, header, list, "C:\\", [&](const Frame& f, int) -> std::optional<std::string> {
            if (IsDiskPrompt(f)) {
                prompts.push_back(f.Text(25, 1, 40));
                // The disk is chosen by the name in the prompt, since this command asks for
                // volumes in both directions.
                drive.Insert(f.Row(25).find("SET.001") != std::string::npos ? 1 : 0);
            }
            return "\r";
        });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // One prompt leads to SET.001 for the rest of R1, the other back to SET.ZEB, where X.TXT has
    // still to be read.
    ASSERT_EQ(prompts.size(), 2u) << testing::Join(prompts);
    EXPECT_NE(prompts[1].find("A:\\SET.ZEB"), std::string::npos) << prompts[1];
    ExpectAllBack();
}

TEST_F(MultiVolume, PartWithoutItsStartIsDamageNotPassedOver) {
    Floppies drive(box, 1457664);
    testing::RawEntry part = testing::StoredEntry("PART", "", "", testing::Repeat("p", 9));
    // The flag claims a start on an earlier volume, but the set has none: the entry before it,
    // ONE, is complete.
    part.flags = EntryFlags::kContinuesPrevious;
    testing::WriteHostFile(
        box.Drive('A') + "/SET.ZEB",
        testing::BuildArchive({testing::StoredEntry("ONE", "", "", testing::Repeat("x", 9)), part,
                               testing::StoredEntry("TWO", "", "", testing::Repeat("y", 9))},
                              "", 2, 18));
    fs::create_directories(box.Host("C:\\OUT"));
    // Enter answers the damage message, and x the wait after the summary.
    const RunResult r =
        testing::RunEngine(box, testing::MakeHeader("extractmva", "A:\\SET.ZEB", "C:\\OUT"), {},
                           "C:\\", testing::Keys({"\r", "x"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Three frames: the damage message, the wait for a key on row 25, and the final screen.
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_TRUE(r.frames[0].Contains(Utf8(" Archiv SET.ZEB ist zerst\x94rt")));
    EXPECT_EQ(r.frames[1].Text(25, 1, 27), Utf8(kAnyKeyToContinue));
    // The walk goes on after the message: the files of the set come out.
    EXPECT_EQ(Get("C:\\OUT\\ONE"), testing::Repeat("x", 9));
    EXPECT_EQ(Get("C:\\OUT\\TWO"), testing::Repeat("y", 9));
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\PART")));
    // The message window stays below the lines written before it.
    std::vector<std::string> lines = r.WorkLines();
    ASSERT_GE(lines.size(), 5u);
    lines.resize(5);
    // The header names only 2 files, but the summary says 3 because the stray part is counted as
    // an entry of its own.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"", "C:\\OUT\\ONE    CRC OK", "C:\\OUT\\TWO    CRC OK", "",
                                        "1 von 3 Dateien nicht entpackt!"}));
}

TEST_F(MultiVolume, HostilePathInASetStaysInTheTarget) {
    Floppies drive(box, 1457664);
    testing::WriteHostFile(
        box.Drive('A') + "/SET.ZEB",
        testing::BuildArchive({testing::StoredEntry("EVIL", "", "..\\", testing::Repeat("x", 9)),
                               testing::StoredEntry("OK", "", "", testing::Repeat("y", 9))},
                              "", 2, 18));
    fs::create_directories(box.Host("C:\\OUT"));
    // One key is enough: a refused entry beeps and writes its line but does not wait.
    const RunResult r =
        testing::RunEngine(box, testing::MakeHeader("extractmva", "A:\\SET.ZEB", "C:\\OUT"), {},
                           "C:\\", testing::Keys({"x"}));  // the key after the summary
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\EVIL")));
    EXPECT_EQ(Get("C:\\OUT\\OK"), testing::Repeat("y", 9));
    // The refused entry counts as the one problem; OK behind it was still unpacked.
    EXPECT_EQ(r.WorkLines().back(), "1 von 2 Dateien nicht entpackt!");
}

}  // namespace
}  // namespace zeb
