// folders_test.cpp — folders kept open between calls: a folder renamed, removed, made again or
// replaced by a symbolic link behind the program's back is never written into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "os/drives.h"
#include "os/files.h"
#include "os/find.h"
#include "os/testing/testing.h"

namespace zeb::os {
namespace {

namespace fs = std::filesystem;
using testing::ScopedDrives;
using testing::TempDir;

// Goes through the DOS calls, so the path is resolved just as the program's own would be. The
// result is the first error met, -1 for a short write that reported no error, else what Close
// returns; the tests compare it with 0 alone.
int WriteDosFile(std::string_view path, std::string_view content) {
    File f;
    if (const int e = Create(f, path); e != 0) return e;
    const IoResult r =
        Write(f, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    if (r.error != 0) return r.error;
    return r.count == content.size() ? Close(f) : -1;
}

// Reads by host path, past the DOS layer, so a wrong path resolution cannot hide itself. A missing
// file gives "", which fails a comparison with "new" without throwing.
std::string HostContent(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Host files below a folder, relative, sorted ("" when there is none).
std::string Listing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing folder ends the loop instead of throwing. The iterator does
    // not descend into links to folders, so a file is not listed a second time through one.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    std::string out;
    // A blank follows each name, the last one too: one file gives "F.TXT ".
    for (const std::string& n : names) out += n + " ";
    return out;
}

// Swaps two existing names in one step. There is no moment at which either is missing, so the
// change shows no removal on the way.
void Exchange(const fs::path& a, const fs::path& b) {
    ASSERT_EQ(renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0);
}

class KeptFoldersTest : public ::testing::Test {
  protected:
    // Must stay the first member: c and outside are built from it, and members are initialized in
    // the order of declaration. The folder outside lies beside c, so no path below the drive root
    // reaches it without a link.
    fs::path base = TempDir("kept");
    fs::path c = base / "c";
    fs::path outside = base / "outside";
    // Also called by hand for each case of the first test, after base was wiped.
    void SetUp() override {
        fs::create_directories(c);
        fs::create_directories(outside);
    }
};

// Each case: the program writes C:\<dir>\OLD.TXT (so that it keeps the folders of the way open),
// the host then changes the tree, and the program writes C:\<dir>\NEW.TXT again.
struct Change {
    const char* name;
    const char* dosDir;   // below C:, made by the program
    const char* hostDir;  // its host path below the root
    // Runs between the two writes, with the drive's host root and the folder outside the drive.
    std::function<void(const fs::path& c, const fs::path& outside)> change;
    const char* expected;  // host path below the root NEW.TXT must land in; null: refused
};

TEST_F(KeptFoldersTest, AChangeBehindTheProgramIsSeenBeforeTheNextWrite) {
    const Change cases[] = {
        {"folder renamed, a new one made", "A\\B", "A/B",
         [](const fs::path& root, const fs::path&) {
             // A rename leaves an open descriptor valid: one kept for A/B would now lead into
             // A/OLD, and NEW.TXT would land there.
             fs::rename(root / "A/B", root / "A/OLD");
             fs::create_directory(root / "A/B");
         },
         "A/B/NEW.TXT"},
        {"folder removed, made again", "A\\B", "A/B",
         [](const fs::path& root, const fs::path&) {
             fs::remove_all(root / "A/B");
             fs::create_directory(root / "A/B");
         },
         "A/B/NEW.TXT"},
        {"folder above renamed, the way made again", "A\\B\\C", "A/B/C",
         [](const fs::path& root, const fs::path&) {
             // A alone is renamed. B and C keep their names and inodes, so the change can be
             // noticed only at a folder on the way.
             fs::rename(root / "A", root / "OLD");
             fs::create_directories(root / "A/B/C");
         },
         "A/B/C/NEW.TXT"},
        {"folder replaced by a link out of the drive", "A\\B", "A/B",
         [](const fs::path& root, const fs::path& away) {
             // A link gets no DOS name (ReadView leaves it out), so A\B is no longer found and the
             // write is refused.
             fs::rename(root / "A/B", root / "A/OLD");
             fs::create_directory_symlink(away, root / "A/B");
         },
         nullptr},
        {"folder above replaced by a link to itself moved", "A\\B", "A/B",
         [](const fs::path& root, const fs::path&) {
             fs::rename(root / "A", root / "OLD");
             // This link leads to the very folder that was kept, inside the drive. It is refused
             // all the same: what counts is that a link is on the way, not where it ends.
             fs::create_directory_symlink(root / "OLD", root / "A");
         },
         nullptr},
        {"folder exchanged with a link in one step", "A\\B", "A/B",
         [](const fs::path& root, const fs::path& away) {
             fs::create_directory_symlink(away, root / "A/LINK");
             // Afterwards A/B is the link and the old folder is called A/LINK.
             Exchange(root / "A/B", root / "A/LINK");
         },
         nullptr},
        {"folder exchanged with another folder", "A\\B", "A/B",
         [](const fs::path& root, const fs::path&) {
             fs::create_directory(root / "A/OTHER");
             // Both names exist before and after and both are folders; just the identity behind
             // A/B differs. NEW.TXT must follow the name, into what was A/OTHER.
             Exchange(root / "A/B", root / "A/OTHER");
         },
         "A/B/NEW.TXT"},
        {"folder moved over by another folder", "A\\B", "A/B",
         [](const fs::path& root, const fs::path&) {
             // The host renames a folder over another one only when that one is empty, so OLD.TXT
             // goes first.
             fs::remove(root / "A/B/OLD.TXT");
             fs::create_directory(root / "A/OTHER");
             fs::rename(root / "A/OTHER", root / "A/B");
         },
         "A/B/NEW.TXT"},
        {"a case twin takes the folder's DOS name", "abc", "abc",
         [](const fs::path& root, const fs::path&) { fs::create_directory(root / "ABC"); },
         "ABC/NEW.TXT"},
        {"aliased folder renamed, a new one made", "long folder", "long folder",
         [](const fs::path& root, const fs::path&) {
             fs::rename(root / "long folder", root / "other");
             fs::create_directory(root / "long folder");
         },
         "long folder/NEW.TXT"},
        {"drive root renamed, a new one made", "A", "A",
         [](const fs::path& root, const fs::path&) {
             // The mapping still names the same host path, so the root has to be opened again by
             // path; the old descriptor would lead to c-old.
             fs::rename(root, root.parent_path() / "c-old");
             fs::create_directories(root / "A");
         },
         "A/NEW.TXT"},
        {"drive root removed, made again", "A", "A",
         [](const fs::path& root, const fs::path&) {
             fs::remove_all(root);
             fs::create_directories(root / "A");
         },
         "A/NEW.TXT"},
    };
    for (const Change& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(base);
        SetUp();
        ScopedDrives drives{{'C', c.string()}};
        // The host folder first (an alias or a case twin cannot be made from DOS), then its DOS
        // path as the program sees it.
        fs::create_directories(c / k.hostDir);
        // Asked for before the change and used after it as well. In the case-twin case the same
        // DOS path therefore names abc for the first write and ABC for the second.
        const std::optional<std::string> dos = DosPathOfHost((c / k.hostDir).string());
        ASSERT_TRUE(dos.has_value());
        // This write makes the folders of the way kept. Without it the change would meet nothing
        // held open and the case would prove nothing.
        ASSERT_EQ(WriteDosFile(*dos + "\\OLD.TXT", "old"), 0);
        ASSERT_TRUE(IsDirectory(*dos));
        k.change(c, outside);
        const int error = WriteDosFile(*dos + "\\NEW.TXT", "new");
        // Holds for each case, with or without a link: nothing may be written outside the drive
        // root.
        EXPECT_EQ(Listing(outside), "");
        if (k.expected == nullptr) {
            EXPECT_NE(error, 0);
            // Looks through base rather than c, so a file written into a root renamed to c-old
            // would be found too.
            EXPECT_EQ(Listing(base).find("NEW.TXT"), std::string::npos) << Listing(base);
        } else {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(HostContent(c / k.expected), "new") << Listing(base);
            // First and last match being the same means a single NEW.TXT in the whole tree, with
            // no second one in the old folder.
            EXPECT_EQ(Listing(base).find("NEW.TXT"), Listing(base).rfind("NEW.TXT"));
        }
    }
}

TEST_F(KeptFoldersTest, FoldersTheProgramRenamesOrRemovesAreLetGo) {
    ScopedDrives drives{{'C', c.string()}};
    ASSERT_EQ(MakeDirectory("C:\\A"), 0);
    ASSERT_EQ(MakeDirectory("C:\\A\\B"), 0);
    ASSERT_EQ(WriteDosFile("C:\\A\\B\\ONE.TXT", "1"), 0);
    // B is not renamed itself but moves along with A. Its old DOS path must stop working although
    // the folder still exists, as Z\B.
    ASSERT_EQ(Rename("C:\\A", "C:\\Z"), 0);
    EXPECT_FALSE(IsDirectory("C:\\A\\B"));
    EXPECT_NE(WriteDosFile("C:\\A\\B\\TWO.TXT", "2"), 0);
    ASSERT_EQ(MakeDirectory("C:\\A"), 0);
    ASSERT_EQ(MakeDirectory("C:\\A\\B"), 0);
    // The DOS path is the same as before the rename, but the folders are new ones; the write has
    // to reach these.
    ASSERT_EQ(WriteDosFile("C:\\A\\B\\TWO.TXT", "2"), 0);
    ASSERT_EQ(Erase("C:\\A\\B\\TWO.TXT"), 0);
    ASSERT_EQ(RemoveDirectory("C:\\A\\B"), 0);
    EXPECT_FALSE(IsDirectory("C:\\A\\B"));
    EXPECT_NE(WriteDosFile("C:\\A\\B\\THREE.TXT", "3"), 0);
    // ONE.TXT moved along with its folder, and the two refused writes left no file anywhere below
    // the root.
    EXPECT_EQ(Listing(c), "Z/B/ONE.TXT ");
}

// More folders than keep a descriptor (at most 1024): those opened again must still be the same
// folders.
TEST_F(KeptFoldersTest, AFolderOpenedAgainIsTheOneThatWasKept) {
    ScopedDrives drives{{'C', c.string()}};
    ASSERT_EQ(MakeDirectory("C:\\M"), 0);
    // D0 to D2, which the checks below use, are the ones made first and so the longest out of use
    // when the loop ends.
    for (int i = 0; i < 1100; ++i) {
        const std::string dir = "C:\\M\\D" + std::to_string(i);
        ASSERT_EQ(MakeDirectory(dir), 0);
        ASSERT_EQ(WriteDosFile(dir + "\\F.TXT", "f"), 0);
    }
    // Three fates: D0 becomes a link out of the drive and is refused, D1 becomes a new folder and
    // gets the file, D2 is untouched and must still work.
    fs::rename(c / "M/D0", c / "M/OLD");
    fs::create_directory_symlink(outside, c / "M/D0");
    fs::rename(c / "M/D1", c / "M/OLD1");
    fs::create_directory(c / "M/D1");
    EXPECT_NE(WriteDosFile("C:\\M\\D0\\NEW.TXT", "n"), 0);
    EXPECT_EQ(WriteDosFile("C:\\M\\D1\\NEW.TXT", "n"), 0);
    EXPECT_EQ(WriteDosFile("C:\\M\\D2\\NEW.TXT", "n"), 0);
    EXPECT_EQ(Listing(outside), "");
    EXPECT_EQ(HostContent(c / "M/D1/NEW.TXT"), "n");
    EXPECT_EQ(HostContent(c / "M/D2/NEW.TXT"), "n");
    // The renamed folders hold just the file from the loop, so neither later write followed an old
    // descriptor.
    EXPECT_EQ(Listing(c / "M/OLD"), "F.TXT ");
    EXPECT_EQ(Listing(c / "M/OLD1"), "F.TXT ");
}

}  // namespace
}  // namespace zeb::os
