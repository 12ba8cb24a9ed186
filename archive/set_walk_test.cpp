// set_walk_test.cpp — the entries of a hand-built set over its volumes: split entries passed
// at once or as they are reached, parts out of place, damage, a missing volume, the end.
#include "archive/set_walk.h"

#include <gtest/gtest.h>

#include "archive/testing/archive_builder.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::RawEntry;

class Lookup : public VolumeFinder {
  public:
    std::vector<std::string> asked;
    bool Find(const NextVolumeNames& next, std::string& found) override {
        asked.push_back(next.plain);
        if (!next.Present()) return false;
        found = *next.Present();
        return true;
    }
    void Damaged(const std::string&) override {}
};

// Takes the entries it is not told to pass; writes down what it is told.
class Recorder : public SetWalkFrontEnd {
  public:
    std::string passed;  // names of entries not taken
    bool more = true;
    std::vector<std::string> events;
    bool Take(const ArchiveEntry& entry) override {
        return passed.find(entry.header.name[0]) == std::string::npos;
    }
    void StrayPart(const ArchiveEntry& entry) override {
        events.push_back(std::string("stray ") + entry.header.name[0]);
    }
    void Damaged(uint32_t position) override {
        events.push_back("damaged " + std::to_string(position));
    }
    void VolumeStopped(uint32_t) override { events.push_back("volume stopped"); }
    bool MoreVolumes() override { return more; }
};

RawEntry Whole(std::string_view name, uint8_t flags = 0) {
    RawEntry e = testing::StoredEntry(name, "TXT", "", Bytes(10, 'x'));
    e.flags = flags;
    return e;
}

// Volume bytes: an archive header (with the file count on the first one), then the entries.
Bytes Volume(const std::vector<RawEntry>& entries, uint16_t fileCount = 0) {
    return testing::BuildArchive(entries, {}, fileCount);
}

class SetWalkTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("set_walk");
    os::testing::ScopedDrives drives{{'C', root}};
    Lookup lookup;
    Recorder frontEnd;

    static void Put(const std::string& path, const Bytes& bytes) {
        os::File f;
        ASSERT_EQ(os::Create(f, path), 0);
        ASSERT_EQ(os::Write(f, bytes).count, bytes.size());
        ASSERT_EQ(os::Close(f), 0);
    }
    // A, then B split over SET.ZEB and SET.001, then C; D alone on SET.002.
    void PutSet(uint16_t fileCount = 4) {
        Put("C:\\SET.ZEB",
            Volume({Whole("A"), Whole("B", EntryFlags::kContinuesOnNext)}, fileCount));
        Put("C:\\SET.001", Volume({Whole("B", EntryFlags::kContinuesPrevious), Whole("C")}));
        Put("C:\\SET.002", Volume({Whole("D")}));
    }
    // Walks the set from the volume at path, every entry ending without being unpacked;
    // returns the names given, then "end" or "stop".
    std::string Walk(const std::string& path, uint16_t fileCount, SetWalkRule rule) {
        os::File archive;
        EXPECT_EQ(os::Open(archive, path, os::Access::Read), 0);
        uint32_t size = 0;
        EXPECT_EQ(os::Size(archive, size), 0);
        SetReader volumes(path, lookup);
        SetWalk walk(archive, volumes, frontEnd, kArchiveHeaderSize, size, fileCount, rule);
        std::string given;
        for (;;) {
            ArchiveEntry entry;
            const EntryWalk::Step step = walk.Next(entry);
            if (step != EntryWalk::Step::Entry) {
                reached = walk.FilesReached();
                return given + (step == EntryWalk::Step::End ? " end" : " stop");
            }
            given += entry.header.name[0];
            UnpackedListEntry done;
            done.end = EntryEnd::Kept;
            if (!walk.After(entry, done)) return given + " stop";
        }
    }
    uint32_t reached = 0;
};

TEST_F(SetWalkTest, GivesEveryEntryOverTheVolumesUntilTheFileCount) {
    PutSet();
    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        lookup.asked.clear();
        EXPECT_EQ(Walk("C:\\SET.ZEB", 4, {.followParts = follow}), "ABCD end");
        EXPECT_EQ(reached, 4u);
        EXPECT_EQ(lookup.asked, (std::vector<std::string>{"C:\\SET.001", "C:\\SET.002"}));
        EXPECT_TRUE(frontEnd.events.empty());
    }
}

TEST_F(SetWalkTest, SplitEntryNotUnpackedIsFollowedAtOnceOrWhenReached) {
    PutSet(2);  // the set ends with B
    EXPECT_EQ(Walk("C:\\SET.ZEB", 2, {}), "AB end");
    EXPECT_TRUE(lookup.asked.empty());  // its rest is not needed
    // Followed, the rest of its volume is walked too.
    EXPECT_EQ(Walk("C:\\SET.ZEB", 2, {.followParts = true}), "ABC end");
    EXPECT_EQ(lookup.asked, (std::vector<std::string>{"C:\\SET.001"}));

    frontEnd.passed = "B";  // not taken: passed with its part
    EXPECT_EQ(Walk("C:\\SET.ZEB", 4, {.followParts = true}), "ACD end");
    EXPECT_EQ(Walk("C:\\SET.ZEB", 4, {}), "ACD end");
    EXPECT_TRUE(frontEnd.events.empty());
}

TEST_F(SetWalkTest, PartOutOfPlaceDamageAndAMissingVolumeAreTold) {
    PutSet();
    EXPECT_EQ(Walk("C:\\SET.001", 0, {}), "C end");  // a later volume by itself
    EXPECT_EQ(frontEnd.events, (std::vector<std::string>{"stray B"}));

    frontEnd.events.clear();
    os::Erase("C:\\SET.002");
    EXPECT_EQ(Walk("C:\\SET.ZEB", 4, {}), "ABC stop");
    EXPECT_EQ(frontEnd.events, (std::vector<std::string>{"volume stopped"}));

    frontEnd.events.clear();
    frontEnd.passed = "B";  // followed at once over a volume that is not there
    os::Erase("C:\\SET.001");
    EXPECT_EQ(Walk("C:\\SET.ZEB", 4, {.followParts = true}), "A stop");
    EXPECT_EQ(frontEnd.events, (std::vector<std::string>{"volume stopped"}));

    frontEnd.events.clear();
    frontEnd.passed.clear();
    frontEnd.more = false;  // a self-extracting file with no volume after it
    EXPECT_EQ(Walk("C:\\SET.ZEB", 4, {}), "AB end");
    EXPECT_TRUE(frontEnd.events.empty());

    Bytes cut = Volume({Whole("A")}, 2);
    cut.resize(cut.size() + 20, 0xEE);  // no entry header where the next should begin
    Put("C:\\CUT.ZEB", cut);
    EXPECT_EQ(Walk("C:\\CUT.ZEB", 2, {}), "A stop");
    EXPECT_EQ(frontEnd.events,
              (std::vector<std::string>{
                  "damaged " +
                  std::to_string(kArchiveHeaderSize + kEntryHeaderSize + Whole("A").data.size())}));
}

}  // namespace
}  // namespace zeb
