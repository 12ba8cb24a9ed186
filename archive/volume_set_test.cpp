// volume_set_test.cpp — following a set: the next volume found through the front end, its
// continuation header read, a missing or damaged volume told apart, the set followed anew.
#include "archive/volume_set.h"

#include <gtest/gtest.h>

#include <fstream>

#include "os/drives.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;

// Follows and writes small sets on a temporary folder mapped as drive C:, with fakes for the front
// end. FakeFinder notes each host name it is asked for and finds only what is really on the drive,
// so a test decides by the files it makes whether a change succeeds. FakePolicy hands out rooms
// from a list and breaks off when the list is used up. Both keep what they were asked in order,
// which shows that the names count on correctly from one change to the next.
class FakeFinder : public VolumeFinder {
  public:
    std::vector<std::string> asked, damaged;
    bool Find(const NextVolumeNames& next, std::string& found) override {
        asked.push_back(next.byHost);
        if (!next.Present()) return false;
        found = *next.Present();
        return true;
    }
    void Damaged(const std::string& path) override { damaged.push_back(path); }
};

// A later volume: an empty archive header, then the continuation header and data bytes.
Bytes LaterVolume(uint8_t flags, size_t dataLength) {
    const ArchiveHeaderBytes head = EncodeArchiveHeader(ArchiveHeader{});
    Bytes bytes(head.begin(), head.end());
    EntryHeader part;
    part.flags = static_cast<uint8_t>(EntryFlags::kContinuesPrevious | flags);
    // The length takes in the header itself and the data; path and comment add nothing, as a
    // continuation has neither.
    part.entryLength = static_cast<uint32_t>(kEntryHeaderSize + dataLength);
    // A recognizable value, so the test can tell that PartHeader gives the header of this very
    // volume.
    part.checkValue = {1, 2, 3, 4};
    const EntryHeaderBytes h = EncodeEntryHeader(part);
    bytes.insert(bytes.end(), h.begin(), h.end());
    bytes.resize(bytes.size() + dataLength, 0x5A);
    return bytes;
}

// Goes past the DOS layer, so the file can have a long host name. The temporary stream closes at
// the end of the statement, and the file is complete when the function returns.
void HostFile(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

class VolumeSetTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("volume_set");
    os::testing::ScopedDrives drives{{'C', root}};
    FakeFinder finder;

    static void WriteDos(const std::string& path, const Bytes& bytes) {
        os::File f;
        ASSERT_EQ(os::Create(f, path), 0);
        ASSERT_EQ(os::Write(f, bytes).count, bytes.size());
        ASSERT_EQ(os::Close(f), 0);
    }
};

TEST_F(VolumeSetTest, GoesOnToEachVolumeAtItsDataUntilOneIsMissingOrDamaged) {
    // Zeros will do for the first volume: the reader only closes it and counts on from its name.
    WriteDos("C:\\SET.ZEB", Bytes(20, 0));
    WriteDos("C:\\SET.001", LaterVolume(EntryFlags::kContinuesOnNext, 7));
    WriteDos("C:\\SET.002", Bytes(30, 0));  // no continuation header
    os::File archive;
    ASSERT_EQ(os::Open(archive, "C:\\SET.ZEB", os::Access::Read), 0);
    SetReader set("C:\\SET.ZEB", finder);

    uint8_t flags = 0;
    ASSERT_TRUE(set.NextVolume(archive, flags));
    EXPECT_EQ(flags, EntryFlags::kContinuesPrevious | EntryFlags::kContinuesOnNext);
    EXPECT_EQ(set.Path(), "C:\\SET.001");
    EXPECT_EQ(set.VolumeSize(), kArchiveHeaderSize + kEntryHeaderSize + 7);
    EXPECT_EQ(set.PartHeader().checkValue, (CheckValue{1, 2, 3, 4}));
    uint8_t first = 0;
    // Reads on without a seek, so the 0x5A can only come from the position NextVolume left.
    EXPECT_EQ(os::Read(archive, std::span(&first, 1)).count, 1u);
    EXPECT_EQ(first, 0x5A);  // positioned at the part's data

    // The change counts on from SET.001 to SET.002, whose zeros hold no entry: damage, but no I/O
    // fault.
    EXPECT_FALSE(set.NextVolume(archive, flags));
    EXPECT_TRUE(set.FoundDamage());
    EXPECT_FALSE(set.Fault());
    EXPECT_EQ(finder.damaged, (std::vector<std::string>{"C:\\SET.002"}));

    // Clears the damage found before, so the next failure is seen as a volume that is simply not
    // there. The archive is still open on SET.002, and the next change closes it.
    set.Restart("C:\\SET.002");
    EXPECT_FALSE(set.NextVolume(archive, flags));  // SET.003 is not there
    EXPECT_FALSE(set.FoundDamage());
    EXPECT_FALSE(set.Fault());
    EXPECT_EQ(finder.asked,
              (std::vector<std::string>{"C:\\SET.001", "C:\\SET.002", "C:\\SET.003"}));
}

TEST_F(VolumeSetTest, NextVolumeFollowsTheHostNameElseThe83Name) {
    HostFile(root + "/long_name_set.zeb");
    const std::string first = os::DosPathOfHost(root + "/long_name_set.zeb").value_or("");
    // Seven characters take in the tilde and leave out the number after it, which the test does
    // not depend on.
    ASSERT_EQ(first.substr(0, 7), "C:\\LON~");
    NextVolumeNames next = NextVolumeOf(first);
    EXPECT_EQ(next.extension, ".001");
    EXPECT_EQ(next.plain, NextVolumePath(first));
    // The long name is followed although no .001 exists yet, so the two names already differ.
    EXPECT_NE(next.byHost, next.plain);
    EXPECT_FALSE(next.Present());
    WriteDos(next.plain, Bytes(1, 0));  // a later volume made under its DOS name
    EXPECT_EQ(next.Present(), next.plain);
    HostFile(root + "/long_name_set.001");
    // Worked out again, because the earlier names date from before this file was there. Now both
    // candidates exist, and only their order decides.
    next = NextVolumeOf(first);
    EXPECT_EQ(next.byHost, os::DosPathOfHost(root + "/long_name_set.001"));
    EXPECT_EQ(next.Present(), next.byHost);  // the host name first

    WriteDos("C:\\SET.ZEB", Bytes(1, 0));  // 8.3 names: one name
    next = NextVolumeOf("C:\\SET.ZEB");
    EXPECT_EQ(next.byHost, "C:\\SET.001");
    EXPECT_EQ(next.plain, "C:\\SET.001");
}

// Fixed rooms for the changes, then a break; a file of its own for each volume.
class FakePolicy : public VolumePolicy {
  public:
    std::vector<int32_t> rooms;
    std::vector<std::string> asked;
    int createError = 0;
    std::optional<int32_t> Room(const std::string& next) override {
        // Noted before the comparison, so the count includes this call: with two rooms, calls one
        // and two take rooms[0] and rooms[1], and the third finds 3 > 2 and breaks off.
        asked.push_back(next);
        if (asked.size() > rooms.size()) return std::nullopt;
        return rooms[asked.size() - 1];
    }
    IoFault Create(os::File& archive, const std::string& next) override {
        if (createError != 0) return IoFault::Io(createError);
        return IoFault::Io(os::Create(archive, next));
    }
};

TEST_F(VolumeSetTest, WriterNamesEachVolumeAndStartsItFromThePolicysRoom) {
    FakePolicy policy;
    policy.rooms = {40000, 30000};
    SetWriter writer("C:\\SET.ZEB", policy);
    // Begin only does the sum and touches no file, so the first volume need not exist here.
    writer.Begin(50000, 100);
    EXPECT_EQ(writer.bytesLeft, 50000 - 100 - static_cast<int32_t>(kArchiveHeaderSize));

    os::File archive;
    EntryHeader part;
    // Lengths other than 0, so that their being reset by the change can be seen.
    part.pathLength = 5;
    part.commentLength = 9;
    uint32_t headerPosition = 0;
    ASSERT_TRUE(writer.ChangeVolume(archive, &part, headerPosition));
    EXPECT_EQ(writer.Path(), "C:\\SET.001");
    EXPECT_EQ(headerPosition, kArchiveHeaderSize);
    EXPECT_EQ(part.pathLength, 0);  // a continuation header names nothing
    EXPECT_EQ(part.commentLength, 0);
    EXPECT_EQ(writer.bytesLeft,
              40000 - static_cast<int32_t>(kArchiveHeaderSize + kEntryHeaderSize));
    // ChangeVolume leaves the new volume open and does not close the one before; that is up to the
    // caller, ahead of each further change.
    ASSERT_EQ(os::Close(archive), 0);

    ASSERT_TRUE(writer.ChangeVolume(archive, nullptr, headerPosition));  // no split entry
    EXPECT_EQ(writer.bytesLeft, 30000 - static_cast<int32_t>(kArchiveHeaderSize));
    ASSERT_EQ(os::Close(archive), 0);
    // The first volume and the two changes that succeeded.
    EXPECT_EQ(writer.Volumes(), 3);

    EXPECT_FALSE(writer.ChangeVolume(archive, nullptr, headerPosition));  // broken off
    EXPECT_TRUE(writer.BrokeOff());
    EXPECT_FALSE(writer.Fault());
    EXPECT_EQ(policy.asked,
              (std::vector<std::string>{"C:\\SET.001", "C:\\SET.002", "C:\\SET.003"}));

    // A new writer as well as a new policy: brokeOff_ stays set once a change was broken off, and
    // would hide the difference between a break and a fault.
    FakePolicy failing;
    failing.rooms = {40000};
    failing.createError = os::kAccessDenied;
    SetWriter refused("C:\\SET.ZEB", failing);
    EXPECT_FALSE(refused.ChangeVolume(archive, nullptr, headerPosition));
    EXPECT_EQ(refused.Fault().ioResult, os::kAccessDenied);
    EXPECT_FALSE(refused.BrokeOff());
    // The name has not moved on to SET.001, since no such volume was made.
    EXPECT_EQ(refused.Path(), "C:\\SET.ZEB");
}

}  // namespace
}  // namespace zeb
