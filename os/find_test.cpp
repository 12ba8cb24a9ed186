// find_test.cpp — DOS wildcards and directory searches with attribute masks.
#include "os/find.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "os/drives.h"
#include "os/files.h"
#include "os/posix/host.h"
#include "os/testing/child_process.h"
#include "os/testing/testing.h"

namespace zeb::os {
namespace {

using testing::ScopedDrives;
using testing::TempDir;

// Each row passes through EntryForm twice, so the verdict comes from eleven positions, blanks
// included. "A?.TXT" takes "A.TXT" because "?" accepts the blank in position 1, but refuses
// "ABC.TXT", where the pattern has a blank in position 2 against "C". A lone "*" leaves the
// extension blank, so it takes "NOEXT" and refuses "A.TXT".
TEST(MatchesWildcard, AsDosMatchesNamesAndExtensions) {
    const struct {
        std::string_view name, pattern;
        bool matches;
    } cases[] = {
        {"A.TXT", "*.*", true},
        {"NOEXT", "*.*", true},
        {"A.TXT", "*.TXT", true},
        {"A.TX", "*.TXT", false},
        {"A.CPP", "A*.C", false},
        {"ABC.C", "A*.C", true},
        {"A.TXT", "A?.TXT", true},
        {"AB.TXT", "A?.TXT", true},
        {"ABC.TXT", "A?.TXT", false},
        {"READ.ME", "READ.ME", true},
        {"READ.ME", "read.me", true},
        {"READX.ME", "READ.ME", false},
        {"NOEXT", "*", true},
        {"A.TXT", "*", false},
        {"A.TXT", "*.", false},
        {"NOEXT", "*.", true},
        {"ABCDEFGH.TXT", "ABC*", false},
        {"ABCDEFGH", "ABC*", true},
        {"A.TXT", "*A.TXT", true},  // the star fills the rest: what follows it is ignored
        {"B.TXT", "*A.TXT", true},
        {"A.TXT", "A.T*X", true},
        {".", "*.*", true},
        {"..", "*.*", true},
        {".", ".", true},
        {"..", ".", false},
        {"A.TXT", ".", false},
        {"A~1.TXT", "A~?.TXT", true},
        {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},  // both cut to 8.3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + std::string(c.pattern));
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches);
    }
}

// Writes straight to the host, past the DOS layer, so tests can also use it for changes that layer
// was not told about. The content is one byte, which the size checks below count on. The temporary
// stream closes before the function returns, so the file is complete by then.
void HostFile(const std::string& path) { std::ofstream(path) << "x"; }

// Collects the DOS names in listing order. Any nonzero result ends the loop, so a bad path gives
// the same empty list as a search without matches; tests that care which it was call FindFirst
// themselves.
std::vector<std::string> Names(std::string_view pattern, uint8_t mask) {
    std::vector<std::string> names;
    Search search;
    SearchRec rec;
    for (int r = FindFirst(pattern, mask, search, rec); r == 0; r = FindNext(search, rec))
        names.push_back(rec.name);
    return names;
}

// Gives each test its own directory as drive C:, holding plain, hidden, read-only and long-named
// entries, a subdirectory, and links and a fifo that searches must leave out.
class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(c + "/sub/inner");
        std::filesystem::create_directories(c + "/.git");
        HostFile(c + "/plain.txt");
        HostFile(c + "/.profile");
        HostFile(c + "/sub/b.dat");
        HostFile(c + "/read only.txt");
        // Without write permission the file must show up with kAttrReadOnly.
        chmod((c + "/read only.txt").c_str(), 0444);
        std::filesystem::create_symlink(c + "/plain.txt", c + "/link.txt");
        std::filesystem::create_directory_symlink(c + "/sub", c + "/linkdir");
        mkfifo((c + "/pipe").c_str(), 0644);
    }
    // Must stay declared before drives: members are initialized in this order, and the drive
    // mapping is built from this path.
    std::string c = TempDir("c");
    ScopedDrives drives{{'C', c}};
};

// Hidden and directory bits are tested separately and together. ".git" carries both, so 0x27 (no
// directory bit) and 0x10 (no hidden bit) each leave it out and 0x37 lists it. The expected order
// follows the host names, not the aliases: PRO~1BE5, which is ".profile", comes before PLAIN.TXT.
TEST_F(SearchTest, MasksAdmitHiddenAndDirectoriesOnlyWhenAsked) {
    EXPECT_EQ(Names("C:\\*.*", 0x21), (std::vector<std::string>{"PLAIN.TXT", "REA~Q3N2.TXT"}));
    EXPECT_EQ(Names("C:\\*.*", 0x27),
              (std::vector<std::string>{"PRO~1BE5", "PLAIN.TXT", "REA~Q3N2.TXT"}));
    EXPECT_EQ(Names("C:\\*.*", 0x10),
              (std::vector<std::string>{"PLAIN.TXT", "REA~Q3N2.TXT", "SUB"}));
    EXPECT_EQ(Names("C:\\*.*", 0x37), (std::vector<std::string>{"GIT~FKBP", "PRO~1BE5", "PLAIN.TXT",
                                                                "REA~Q3N2.TXT", "SUB"}));
    // The read-only file is listed although the mask lacks the read-only bit; that bit does not
    // filter.
    EXPECT_EQ(Names("C:\\*.*", 0x20), (std::vector<std::string>{"PLAIN.TXT", "REA~Q3N2.TXT"}));
}

TEST_F(SearchTest, RecordsCarryAttributesSizeAndTime) {
    Search search;
    SearchRec rec;
    ASSERT_EQ(FindFirst("C:\\REA~Q3N2.TXT", 0x27, search, rec), 0);
    EXPECT_EQ(rec.attributes, kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(rec.size, 1u);
    EXPECT_NE(rec.time, 0u);
    // A pattern without wildcards yields its one entry, then the end.
    EXPECT_EQ(FindNext(search, rec), kNoMoreFiles);
    // The same Search and record are used again after running to the end; FindFirst has to start
    // afresh.
    ASSERT_EQ(FindFirst("C:\\*.*", 0x37, search, rec), 0);
    EXPECT_EQ(rec.name, "GIT~FKBP");
    EXPECT_EQ(rec.attributes, kAttrHidden | kAttrDirectory);
    ASSERT_EQ(FindNext(search, rec), 0);
    EXPECT_EQ(rec.name, "PRO~1BE5");
    EXPECT_EQ(rec.attributes, kAttrHidden | kAttrArchive);
    // Each record names its host entry; "." and ".." have none.
    std::vector<std::string> hostNames;
    for (int r = FindFirst("C:\\SUB\\*.*", 0x37, search, rec); r == 0; r = FindNext(search, rec))
        hostNames.push_back(rec.hostName);
    EXPECT_EQ(hostNames, (std::vector<std::string>{"", "", "b.dat", "inner"}));
    ASSERT_EQ(FindFirst("C:\\REA~Q3N2.TXT", 0x27, search, rec), 0);
    EXPECT_EQ(rec.hostName, "read only.txt");
}

// The last component is cut as EntryForm cuts it: "PLAIN.TXTX" keeps three letters of extension,
// and "PLAIN.TXT." splits at the first dot, leaving "TXT." to be cut to "TXT". "PLAIN" has a blank
// extension and so misses PLAIN.TXT.
TEST_F(SearchTest, NamesWithoutWildcardsFindTheirOwnEntryAsDosCutsThem) {
    const struct {
        const char* pattern;
        std::vector<std::string> found;
    } cases[] = {
        {"C:\\plain.txt", {"PLAIN.TXT"}},
        {"C:\\PLAIN.TXTX", {"PLAIN.TXT"}},
        {"C:\\PLAIN", {}},
        {"C:\\rea~q3n2.txt", {"REA~Q3N2.TXT"}},
        {"C:\\SUB\\B.DAT", {"B.DAT"}},
        {"C:\\A.B.C", {}},
        {"C:\\PLAIN.TXT.", {"PLAIN.TXT"}},
        {"C:\\SUB", {}},  // a directory needs its bit
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.pattern);
        EXPECT_EQ(Names(one.pattern, 0x21), one.found);
    }
    EXPECT_EQ(Names("C:\\SUB", 0x10), (std::vector<std::string>{"SUB"}));
}

TEST_F(SearchTest, SubdirectoriesListDotAndDotDot) {
    EXPECT_EQ(Names("C:\\SUB\\*.*", 0x10), (std::vector<std::string>{".", "..", "B.DAT", "INNER"}));
    // The dot entries are directories too, so they vanish with INNER when the mask lacks the
    // directory bit.
    EXPECT_EQ(Names("C:\\SUB\\*.*", 0x21), (std::vector<std::string>{"B.DAT"}));
    // As a last component "." is a pattern and finds the entry itself; it does not match "..",
    // whose second dot meets a blank.
    EXPECT_EQ(Names("C:\\SUB\\.", 0x10), (std::vector<std::string>{"."}));
    EXPECT_EQ(Names("C:\\SUB\\INNER\\.", 0x10), (std::vector<std::string>{"."}));
    EXPECT_EQ(Names("C:\\.", 0x10), (std::vector<std::string>{}));  // a root has none
    ASSERT_EQ(ChangeDirectory("SUB"), 0);
    EXPECT_EQ(Names("*.DAT", 0x21), (std::vector<std::string>{"B.DAT"}));
    // Here ".." is part of the path and leads back to the root. PRO~1BE5 fits "P*.*" as well, but
    // it is hidden and 0x21 does not admit it.
    EXPECT_EQ(Names("..\\P*.*", 0x21), (std::vector<std::string>{"PLAIN.TXT"}));
}

// A directory that exists without a match ends in kNoMoreFiles; a path that does not lead to a
// directory gives kPathNotFound. A file used as a directory counts as the latter, and so does a
// symlink, even though its target is a real directory.
TEST_F(SearchTest, MissesAndBadDirectories) {
    Search search;
    SearchRec rec;
    EXPECT_EQ(FindFirst("C:\\*.ZEB", 0x21, search, rec), kNoMoreFiles);
    EXPECT_EQ(FindFirst("C:\\NODIR\\*.*", 0x21, search, rec), kPathNotFound);
    EXPECT_EQ(FindFirst("C:\\PLAIN.TXT\\*.*", 0x21, search, rec), kPathNotFound);
    EXPECT_EQ(FindFirst("C:\\LINKDIR\\*.*", 0x21, search, rec), kPathNotFound);
    EXPECT_EQ(FindFirst("Q:\\*.*", 0x21, search, rec), kInvalidDrive);
}

TEST_F(SearchTest, SymlinksAndFifosAreNeverListed) {
    // The mask has the hidden, system and directory bits set, so an entry missing here was not
    // dropped for its attributes.
    const std::vector<std::string> all = Names("C:\\*.*", 0x3F);
    for (const std::string& name : all) {
        EXPECT_EQ(name.find("LINK"), std::string::npos) << name;
        EXPECT_NE(name, "PIPE");
    }
}

// The names a fresh process computes for the directory, one per line.
std::string NamesInChild(const std::string& pattern) {
    testing::ChildOptions options;
    options.input = testing::ChildInput::Null;
    options.err = testing::ChildOutput::Null;
    testing::StartedChild child(
        [&] {
            // Views already built before the child started would let it repeat the parent's
            // answer; dropping them forces the names to be computed again.
            host::ForgetViews();
            std::string out;
            for (const std::string& n : Names(pattern, 0x37)) out += n + "\n";
            return write(STDOUT_FILENO, out.data(), out.size()) < 0 ? 2 : 0;
        },
        options);
    return child.Wait().out;
}

// The names share long beginnings, and two pairs differ just in case, so aliases could easily
// collide or depend on listing order. The list must be equal from the kept view, from a rebuilt
// one and from another process.
TEST_F(SearchTest, AliasesAreTheSameInEveryListingAndProcess) {
    for (const char* name : {"zz long name one.txt", "aa long name one.txt", "ZZ LONG NAME one.txt",
                             "a long name.txt", "Plain.TXT"}) {
        HostFile(c + "/" + name);
    }
    const std::vector<std::string> first = Names("C:\\*.*", 0x37);
    host::ForgetViews();
    EXPECT_EQ(Names("C:\\*.*", 0x37), first);
    std::string joined;
    for (const std::string& n : first) joined += n + "\n";
    EXPECT_EQ(NamesInChild("C:\\*.*"), joined);
    // Each alias finds its own host file.
    Search search;
    SearchRec rec;
    for (int r = FindFirst("C:\\*.TXT", 0x21, search, rec); r == 0; r = FindNext(search, rec)) {
        SCOPED_TRACE(rec.name);
        // Goes from DOS name to host path and back. If two entries shared a name, at least one of
        // them would not return to where it started.
        const std::optional<std::string> hostPath = HostPathOfDos("C:\\" + rec.name);
        ASSERT_TRUE(hostPath);
        EXPECT_EQ(DosPathOfHost(*hostPath), "C:\\" + rec.name);
    }
}

TEST_F(SearchTest, ViewsKeptUpByOurChangesEqualFreshOnes) {
    // README.TXT and readme.txt are case twins: readme.txt has an alias until README.TXT goes.
    for (const char* name : {"longname1.txt", "longname2.txt", "readme.txt", "README.TXT"})
        HostFile(c + "/" + name);
    // Held in a variable that check reads by reference, because the last step puts a file of
    // another host name behind the same DOS name.
    std::string longname1 = "longname1.txt";
    const auto fresh = [] {
        host::ForgetViews();
        return Names("C:\\*.*", 0x37);
    };
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        // Has to be read before fresh() runs, since that drops the kept view. The view fresh()
        // builds is then the one the next step's change must keep up to date.
        const std::vector<std::string> kept = Names("C:\\*.*", 0x37);
        EXPECT_EQ(kept, fresh());
        EXPECT_EQ(HostPathOfDos("C:\\LON~0X7T.TXT"), c + "/" + longname1);  // never moves
    };
    // Builds the view before the first change; the result itself is not needed.
    Names("C:\\*.*", 0x37);
    File f;
    ASSERT_EQ(Create(f, "C:\\NEW.TXT"), 0);
    Close(f);
    check("create");
    ASSERT_EQ(Erase("C:\\LON~PHEW.TXT"), 0);  // longname2.txt
    check("erase");
    ASSERT_EQ(Rename("C:\\NEW.TXT", "C:\\OTHER.TXT"), 0);
    check("rename");
    ASSERT_EQ(MakeDirectory("C:\\ZDIR"), 0);
    check("make directory");
    ASSERT_EQ(RemoveDirectory("C:\\ZDIR"), 0);
    check("remove directory");
    ASSERT_EQ(Erase("C:\\README.TXT"), 0);
    check("erase a case twin");
    // With its twin gone, readme.txt gives up its alias and takes the plain name.
    EXPECT_EQ(HostPathOfDos("C:\\README.TXT"), c + "/readme.txt");
    ASSERT_EQ(Create(f, "C:\\LON~0X7T.TXT", CreateKind::Private), 0);  // replaces longname1.txt
    Close(f);
    longname1 = "LON~0X7T.TXT";
    check("private create");
    EXPECT_TRUE(std::filesystem::exists(c + "/LON~0X7T.TXT"));
    EXPECT_FALSE(std::filesystem::exists(c + "/longname1.txt"));
}

TEST_F(SearchTest, AnAliasStaysWhileOtherNamesComeAndGo) {
    HostFile(c + "/longfilename1.txt");
    // The reference value: every later step must leave this alias as it is, whether a neighbour
    // appears on the host, the views are dropped, or a neighbour is created or erased through the
    // DOS layer.
    const std::optional<std::string> alias = DosPathOfHost(c + "/longfilename1.txt");
    ASSERT_TRUE(alias);
    HostFile(c + "/longfilename0.txt");  // behind our back, sorting first
    EXPECT_EQ(DosPathOfHost(c + "/longfilename1.txt"), alias);
    host::ForgetViews();
    EXPECT_EQ(DosPathOfHost(c + "/longfilename1.txt"), alias);
    ASSERT_EQ(CreateHostEntry(c + "/longfilename.txt", false), 0);  // through our own change
    EXPECT_EQ(DosPathOfHost(c + "/longfilename1.txt"), alias);
    ASSERT_EQ(Erase(*DosPathOfHost(c + "/longfilename0.txt")), 0);
    EXPECT_EQ(DosPathOfHost(c + "/longfilename1.txt"), alias);
    EXPECT_EQ(HostPathOfDos(*alias), c + "/longfilename1.txt");
}

TEST_F(SearchTest, APlainNameWinsOverAnAliasThatWouldEqualIt) {
    // "LON~0X7T.TXT" is the first alias of longname1.txt.
    HostFile(c + "/longname1.txt");
    EXPECT_EQ(DosPathOfHost(c + "/longname1.txt"), "C:\\LON~0X7T.TXT");
    // Two bytes against the one byte of longname1.txt, so the sizes below tell which file a name
    // really finds.
    std::ofstream(c + "/lon~0x7t.txt") << "xy";  // behind our back
    // The kept view has to come first, as the second round drops it. Both must notice the new file
    // and move longname1.txt to its next alias.
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept view" : "fresh view");
        if (!kept) host::ForgetViews();
        EXPECT_EQ(DosPathOfHost(c + "/lon~0x7t.txt"), "C:\\LON~0X7T.TXT");
        EXPECT_EQ(DosPathOfHost(c + "/longname1.txt"), "C:\\LON~M7H2.TXT");
        Search search;
        SearchRec rec;
        ASSERT_EQ(FindFirst("C:\\LON~0X7T.TXT", 0x27, search, rec), 0);
        EXPECT_EQ(rec.size, 2u);
        ASSERT_EQ(FindFirst("C:\\LON~M7H2.TXT", 0x27, search, rec), 0);
        EXPECT_EQ(rec.size, 1u);
    }
}

}  // namespace
}  // namespace zeb::os
