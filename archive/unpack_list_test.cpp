// unpack_list_test.cpp — a list of entries through UnpackList: what is written, refused, kept
// or erased, what the front end is asked and told, and where the list stops.
#include "archive/unpack_list.h"

#include <gtest/gtest.h>

#include "archive/testing/archive_builder.h"
#include "codec/testing/block_writer.h"
#include "codec/testing/codec_testing.h"
#include "os/drives.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;

// Packs entries into an archive in memory, writes it to a temporary folder mapped as drive C:,
// runs UnpackList into C:\OUT and looks at what is left there. The Recorder stands in for the
// front end and turns the calls it gets into lines of text, so one comparison checks both which
// calls came and in what order. The drive and the recorded lines last for a whole test, so a test
// that runs a second list clears the leftovers that would disturb it first.
struct Spec {
    std::string path, name, extension;
    Bytes data;
    bool badCheck = false;
};

// An archive of whole entries; each entry's check value is right unless told otherwise.
Bytes ArchiveOf(const std::vector<Spec>& specs) {
    std::vector<testing::RawEntry> entries;
    for (const Spec& spec : specs) {
        entries.push_back(testing::StoredEntry(spec.name, spec.extension, spec.path, spec.data));
        // Flipping all eight bits of one byte gives a different value whatever the right one was:
        // 0x12 becomes 0xED. The data stays whole, so only the comparison of check values can
        // fail.
        if (spec.badCheck) entries.back().checkValue[0] ^= 0xFF;
    }
    return testing::BuildArchive(entries);
}

// Silent, so that only the Recorder's own lines are compared; EscPressed answers false, so no run
// is broken off from the keyboard.
class NoProgress : public EntryProgress {
  public:
    void BlockDone(uint32_t) override {}
    void EntryDone() override {}
    bool EscPressed() override { return false; }
    void NewLine() override {}
    void WriteText(std::string_view) override {}
    void MoveToColumn(int) override {}
};

// Writes down every call as a line, and answers the overwrite question as told.
class Recorder : public UnpackFrontEnd {
  public:
    std::vector<std::string> calls;
    OverwriteAnswer answer = OverwriteAnswer::Replace;
    bool goOnWithoutPassword = true;

    EntryProgress* Progress() override { return &progress_; }
    bool Planned(const ArchiveEntry& e, const std::string& path) override {
        // The path goes in as it was handed over. In test mode it is empty, and the line then ends
        // in a blank.
        calls.push_back("planned " + EntryDisplayName(e.header) + " " + path);
        return true;
    }
    void Refused(const ArchiveEntry&, const std::string& shown, OutputRefusal why) override {
        // The reason is written as the number of its enumerator, so reordering OutputRefusal
        // changes the text the first test expects.
        calls.push_back("refused " + shown + " " + std::to_string(static_cast<int>(why)));
    }
    OverwriteAnswer AskOverwrite(const ArchiveEntry& e, const std::string&) override {
        calls.push_back("ask " + EntryDisplayName(e.header));
        return answer;
    }
    void Judged(const ArchiveEntry& e, const UnpackedEntry& u, const std::string&) override {
        calls.push_back("judged " + EntryDisplayName(e.header) + (u.good ? " good" : " bad"));
    }

  private:
    NoProgress progress_;
};

class UnpackListTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("unpack_list");
    // Has to stay below root: members are initialized in the order of their declaration, and this
    // one maps C: to that folder.
    os::testing::ScopedDrives drives{{'C', root}};
    testing::DecodingMemory m;
    Recorder frontEnd;
    InPlaceOutput output;

    // A failed ASSERT leaves only this function, and works only because it returns void; the
    // calling test runs on, already marked as failed.
    static void WriteDos(const std::string& path, const Bytes& bytes) {
        os::File f;
        ASSERT_EQ(os::Create(f, path), 0);
        ASSERT_EQ(os::Write(f, bytes).count, bytes.size());
        ASSERT_EQ(os::Close(f), 0);
    }
    static Bytes ReadDos(const std::string& path) {
        os::File f;
        EXPECT_EQ(os::Open(f, path, os::Access::Read), 0);
        uint32_t size = 0;
        os::Size(f, size);
        Bytes bytes(size);
        // An empty file is not read at all and gives an empty vector.
        if (size != 0) {
            EXPECT_EQ(os::Read(f, bytes).count, size);
        }
        os::Close(f);
        return bytes;
    }

    // Runs one list from archive to result. The job only points at the memory, the open file and
    // the output, so these have to outlive the UnpackList call; the archive is closed after it.
    UnpackListResult Run(const std::vector<Spec>& specs, bool test, bool withPaths = true) {
        const Bytes bytes = ArchiveOf(specs);
        WriteDos("C:\\ARC.ZEB", bytes);
        // The folder may be there from an earlier run or from the test itself. It is kept with its
        // files, which lets a test put an output in the way beforehand.
        if (!os::IsDirectory("C:\\OUT")) {
            EXPECT_EQ(os::MakeDirectory("C:\\OUT"), 0);
        }
        os::File archive;
        EXPECT_EQ(os::Open(archive, "C:\\ARC.ZEB", os::Access::Read), 0);
        UnpackListJob job;
        job.memory = &m.memory;
        job.archive = &archive;
        job.test = test;
        job.withPaths = withPaths;
        job.targetDirectory = "C:\\OUT";
        job.output = &output;
        // The walk starts right behind the archive header and is bounded by the length of the
        // archive just built.
        EntriesInFile entries(archive, kArchiveHeaderSize, static_cast<uint32_t>(bytes.size()));
        const UnpackListResult result = UnpackList(job, entries, frontEnd);
        os::Close(archive);
        return result;
    }
};

// Four entries, one for each outcome, with a good one last: C is only written if neither the
// refused EVIL nor the bad B.DAT ends the list.
TEST_F(UnpackListTest, WritesGoodEntriesRefusesUnsafeOnesAndErasesBadOnes) {
    const Bytes a = testing::SampleText(5000, 1), b = testing::SampleText(300, 2);
    const UnpackListResult r = Run({{"SUB\\", "A", "TXT", a},
                                    {"..\\", "EVIL", "", b},
                                    {"", "B", "DAT", b, true},
                                    {"", "C", "", b}},
                                   false);
    // The walk came to the end of the archive, and no entry is reported as the one that stopped
    // it.
    EXPECT_EQ(r.step, EntryWalk::Step::End);
    EXPECT_FALSE(r.last.has_value());
    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{
                                  "planned A.TXT C:\\OUT\\SUB\\A.TXT",
                                  "judged A.TXT good",
                                  "refused C:\\OUT\\..\\EVIL 0",
                                  "planned B.DAT C:\\OUT\\B.DAT",
                                  "judged B.DAT bad",
                                  "planned C C:\\OUT\\C",
                                  "judged C good",
                              }));
    EXPECT_EQ(ReadDos("C:\\OUT\\SUB\\A.TXT"), a);
    EXPECT_EQ(ReadDos("C:\\OUT\\C"), b);
    EXPECT_FALSE(os::Exists("C:\\OUT\\B.DAT"));
    // C:\OUT\..\EVIL leads here, one folder above the target.
    EXPECT_FALSE(os::Exists("C:\\EVIL"));
}

TEST_F(UnpackListTest, WithoutPathsAndInTestModeNoFolderIsMade) {
    const Bytes a = testing::SampleText(700, 3);
    Run({{"SUB\\", "A", "TXT", a}}, false, false);
    EXPECT_EQ(ReadDos("C:\\OUT\\A.TXT"), a);
    EXPECT_FALSE(os::Exists("C:\\OUT\\SUB"));

    // The first run's lines and its A.TXT are cleared away, else they would mix with what the
    // second run is checked for.
    frontEnd.calls.clear();
    os::Erase("C:\\OUT\\A.TXT");
    // The wrong check value shows that test mode still decodes and judges the data, though it is
    // given no path to write to.
    Run({{"SUB\\", "A", "TXT", a, true}}, true);
    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"planned A.TXT ", "judged A.TXT bad"}));
    EXPECT_FALSE(os::Exists("C:\\OUT\\SUB"));
}

// An existing output is asked about: kept as it is, or the list stops there.
TEST_F(UnpackListTest, AnExistingOutputIsKeptOrStopsTheList) {
    // Three bytes against 400: the contents alone tell whether the old file or the entry is there
    // at the end.
    const Bytes old = {'o', 'l', 'd'}, a = testing::SampleText(400, 4);
    struct Case {
        OverwriteAnswer answer;
        std::vector<std::string> calls;
        bool stopped;
        Bytes left;
    };
    // A kept file gets no "judged" line, since nothing is unpacked for it. The second entry, C,
    // shows whether the list went on after the answer.
    const Case cases[] = {
        {OverwriteAnswer::Keep,
         {"planned A.TXT C:\\OUT\\A.TXT", "ask A.TXT", "planned C C:\\OUT\\C", "judged C good"},
         false,
         old},
        {OverwriteAnswer::Break, {"planned A.TXT C:\\OUT\\A.TXT", "ask A.TXT"}, true, old},
        {OverwriteAnswer::Replace,
         {"planned A.TXT C:\\OUT\\A.TXT", "ask A.TXT", "judged A.TXT good", "planned C C:\\OUT\\C",
          "judged C good"},
         false,
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // A file C from the case before would bring a question of its own and would make the last
        // check pass for the wrong reason.
        os::Erase("C:\\OUT\\C");
        // Run makes this folder too, but only later; the old A.TXT has to be in it before.
        if (!os::IsDirectory("C:\\OUT")) {
            ASSERT_EQ(os::MakeDirectory("C:\\OUT"), 0);
        }
        WriteDos("C:\\OUT\\A.TXT", old);
        frontEnd.calls.clear();
        frontEnd.answer = c.answer;
        const UnpackListResult r = Run({{"", "A", "TXT", a}, {"", "C", "", a}}, false);
        EXPECT_EQ(frontEnd.calls, c.calls);
        // has_value comes first because last may be empty when the list was not stopped.
        EXPECT_EQ(r.last.has_value() && r.last->end == EntryEnd::Stopped, c.stopped);
        EXPECT_EQ(ReadDos("C:\\OUT\\A.TXT"), c.left);
        EXPECT_EQ(os::Exists("C:\\OUT\\C"), !c.stopped);
    }
}

}  // namespace
}  // namespace zeb
