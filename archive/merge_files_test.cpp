// merge_files_test.cpp — the merge of files into an archive: the key rule is the front end's,
// add replaces every match, update keeps an entry whose file is not newer, freshen packs
// nothing new, and the front end stops it.
#include "archive/merge_files.h"

#include <gtest/gtest.h>

#include "archive/testing/archive_builder.h"
#include "os/drives.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kOldTime = 0x50000000, kNewTime = 0x60000000;

Bytes EntryOf(std::string_view path, std::string_view name, uint32_t time) {
    testing::RawEntry entry;
    entry.name = name;
    entry.extension = "TXT";
    entry.path = path;
    entry.timeStamp = time;
    entry.data = Bytes(4, static_cast<uint8_t>(name[0]));
    return testing::EntryBytes(entry);
}

// Records the calls; packs a one-byte marker per item.
class Recorder : public MergeFrontEnd {
  public:
    bool pathInKey = false;
    int stopAtEntry = -1;  // stops before this entry (0-based)
    std::vector<std::string> calls;
    os::File* output = nullptr;
    const std::vector<MergeItem>* items = nullptr;

    std::string EntryKey(const ArchiveEntry& e) override {
        return (pathInKey ? e.path : std::string()) + EntryDisplayName(e.header);
    }
    bool StopAtEntry() override { return entries_++ == stopAtEntry; }
    bool Pack(size_t item, bool replacing) override {
        calls.push_back((replacing ? "replace " : "add ") + (*items)[item].request);
        const uint8_t marker = static_cast<uint8_t>('0' + item);
        return WriteAll(*output, std::span(&marker, 1)) ? false : true;
    }
    bool Kept(size_t item, const os::SearchRec&) override {
        calls.push_back("keep " + (*items)[item].request);
        return true;
    }
    void Damaged(uint32_t position) override {
        calls.push_back("damaged " + std::to_string(position));
    }

  private:
    int entries_ = 0;
};

class MergeFilesTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("merge_files");
    os::testing::ScopedDrives drives{{'C', root}};
    Recorder frontEnd;
    const Bytes a = EntryOf("", "A", kOldTime), subA = EntryOf("SUB\\", "A", kOldTime),
                b = EntryOf("", "B", kNewTime);

    static void WriteFile(const std::string& path, const Bytes& bytes, uint32_t time = 0) {
        os::File f;
        ASSERT_EQ(os::Create(f, path), 0);
        if (!bytes.empty()) {
            ASSERT_EQ(os::Write(f, bytes).count, bytes.size());
        }
        if (time != 0) {
            ASSERT_EQ(os::SetFileTime(f, time), 0);
        }
        ASSERT_EQ(os::Close(f), 0);
    }

    // Merges the items (keyed by the recorder's rule) into C:\OUT.ZEB; gives its bytes.
    Bytes Merge(MergeKind kind, std::vector<MergeItem> items, bool remaining = true) {
        Bytes archive;
        for (const Bytes* part : {&a, &subA, &b})
            archive.insert(archive.end(), part->begin(), part->end());
        WriteFile("C:\\OLD.ZEB", archive);
        os::File in, out;
        EXPECT_EQ(os::Open(in, "C:\\OLD.ZEB", os::Access::Read), 0);
        EXPECT_EQ(os::Create(out, "C:\\OUT.ZEB"), 0);
        frontEnd.output = &out;
        frontEnd.items = &items;
        MergeResult r = MergeOldEntries(in, 0, static_cast<uint32_t>(archive.size()), out, kind,
                                        0x21, items, frontEnd);
        EXPECT_FALSE(r.fault);
        if (r.done && remaining) PackRemaining(items, frontEnd);
        os::Close(in);
        uint32_t size = 0;
        os::Size(out, size);
        Bytes bytes(size);
        os::Seek(out, 0);
        if (size != 0) {
            EXPECT_EQ(os::Read(out, bytes).count, size);
        }
        os::Close(out);
        return bytes;
    }
    static Bytes Join(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

// The same item under the two key rules: by name alone SUB\A.TXT replaces the first entry
// named A.TXT; by stored path and name it replaces its own.
TEST_F(MergeFilesTest, TheKeyRuleDecidesWhichEntryAnItemReplaces) {
    struct Case {
        bool pathInKey;
        std::string key;
        Bytes out;
    };
    const Case cases[] = {
        {false, "A.TXT", Join({{'0'}, subA, b, {'1'}})},
        {true, "SUB\\A.TXT", Join({a, {'0'}, b, {'1'}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathInKey);
        frontEnd.calls.clear();
        frontEnd.pathInKey = c.pathInKey;
        const Bytes out =
            Merge(MergeKind::Add, {{"C:\\SUB\\A.TXT", c.key}, {"C:\\C.TXT", "C.TXT"}});
        EXPECT_EQ(frontEnd.calls,
                  (std::vector<std::string>{"replace C:\\SUB\\A.TXT", "add C:\\C.TXT"}));
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(MergeFilesTest, UpdateReplacesOnlyWhatIsNewerAndFreshenAddsNothing) {
    WriteFile("C:\\A.TXT", {'x'}, kNewTime);  // newer than its entry
    WriteFile("C:\\B.TXT", {'x'}, kOldTime);  // older than its entry
    const std::vector<MergeItem> items = {
        {"C:\\A.TXT", "A.TXT"}, {"C:\\B.TXT", "B.TXT"}, {"C:\\C.TXT", "C.TXT"}};
    EXPECT_EQ(Merge(MergeKind::Update, items), Join({{'0'}, subA, b, {'2'}}));
    EXPECT_EQ(frontEnd.calls,
              (std::vector<std::string>{"replace C:\\A.TXT", "keep C:\\B.TXT", "add C:\\C.TXT"}));
    frontEnd.calls.clear();
    EXPECT_EQ(Merge(MergeKind::Freshen, items, false), Join({{'0'}, subA, b}));
    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"replace C:\\A.TXT", "keep C:\\B.TXT"}));
}

TEST_F(MergeFilesTest, TheFrontEndStopsBeforeAnEntry) {
    frontEnd.stopAtEntry = 1;
    EXPECT_EQ(Merge(MergeKind::Add, {{"C:\\C.TXT", "C.TXT"}}), a);
    EXPECT_TRUE(frontEnd.calls.empty());
}

}  // namespace
}  // namespace zeb
