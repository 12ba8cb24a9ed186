// names_test.cpp — the DOS view of host names: plain names, aliases, case twins, clashes.
#include "os/posix/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zeb::os::host {
namespace {

// Checks the naming rules from single components up to whole directories, mostly through DosViews.
// The local ViewOf sorts the names, computes all views and picks out one, so the tests can ask by
// host name. Literal aliases pin the hash, while comparisons with AliasOf check which attempt a
// name was given. The last FolderNames test compares a mapping changed step by step with one built
// afresh, which guards the shortcuts in Add and Remove.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The view of each host name, looked up by name.
std::string ViewOf(const std::vector<std::string>& names, const std::string& name) {
    // The index found in the sorted list is valid for the views because DosViews keeps the order
    // of its input. "?" cannot be mistaken for a view, since DOS names forbid that character.
    const std::vector<std::string> sorted = Sorted(names);
    const std::vector<std::string> views = DosViews(sorted);
    const auto it = std::find(sorted.begin(), sorted.end(), name);
    return it == sorted.end() ? std::string("?") : views[it - sorted.begin()];
}

TEST(NormalizeDosName, UpperCasesAndCutsTo83) {
    // Length is cut but a forbidden character rejects: "LONGFILENAME" goes from 12 to 8
    // characters, while a single blank, plus or wildcard gives no name at all.
    const struct {
        std::string_view in;
        std::optional<std::string> out;
    } cases[] = {
        {"readme.txt", "README.TXT"},
        {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
        {"rqstfZEB.&&&", "RQSTFZEB.&&&"},
        {"ABC.", "ABC"},
        {"NOEXT", "NOEXT"},
        {"\x84rger.txt", "\x8ERGER.TXT"},  // ä -> Ä in code page 437
        {"A~1.B", "A~1.B"},
        {"", std::nullopt},
        {".PROFILE", std::nullopt},
        {"A.B.C", std::nullopt},
        {"*.TXT", std::nullopt},
        {"A?.TXT", std::nullopt},
        {"A B.TXT", std::nullopt},
        {"A+B.TXT", std::nullopt},
        {"A\"B", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NormalizeDosName(c.in), c.out);
    }
}

TEST(DosViews, ValidNamesAreSeenUpperCased) {
    // A tilde does not make a name an alias: "x~1.txt" is valid as it stands and is only
    // upper-cased.
    const std::vector<std::string> names{"readme.txt", "A.B", "Makefile", "x~1.txt", "Ärger.txt"};
    EXPECT_EQ(ViewOf(names, "readme.txt"), "README.TXT");
    EXPECT_EQ(ViewOf(names, "A.B"), "A.B");
    EXPECT_EQ(ViewOf(names, "Makefile"), "MAKEFILE");
    EXPECT_EQ(ViewOf(names, "x~1.txt"), "X~1.TXT");
    EXPECT_EQ(ViewOf(names, "Ärger.txt"), "\x8ERGER.TXT");
}

TEST(DosViews, OtherNamesGetAliasesOfThreeCharactersTildeAndFourOfAHash) {
    // Each name fails the plain form for a reason of its own: length, a leading or second dot, a
    // blank, forbidden characters, characters outside code page 437, or a trailing dot.
    const std::vector<std::string> names{
        "longfilename2.text", "longfilename1.text", ".profile", "my file.txt", "archive.tar.gz",
        "a+b=c.txt",          "日本.txt",           "...",      "trailing.",   "name.html",
    };
    // Fixed values: an alias must be the same on every machine and in every version.
    EXPECT_EQ(ViewOf(names, "longfilename1.text"), "LON~EPFY.TEX");
    EXPECT_EQ(ViewOf(names, "longfilename2.text"), "LON~G424.TEX");
    EXPECT_EQ(ViewOf(names, ".profile"), "PRO~1BE5");
    EXPECT_EQ(ViewOf(names, "my file.txt"), "MYF~W4DK.TXT");
    EXPECT_EQ(ViewOf(names, "archive.tar.gz"), "ARC~ZXYY.GZ");
    EXPECT_EQ(ViewOf(names, "a+b=c.txt"), "A_B~NK73.TXT");
    // Each of the two characters becomes one underscore, not one per UTF-8 byte.
    EXPECT_EQ(ViewOf(names, "日本.txt"), "__~NC1S.TXT");
    EXPECT_EQ(ViewOf(names, "..."), "_~HC0S");
    EXPECT_EQ(ViewOf(names, "trailing."), "TRA~W93T");
    EXPECT_EQ(ViewOf(names, "name.html"), "NAM~8ZPS.HTM");
    // No two names here clash, so each must have the alias of attempt 0.
    for (const std::string& name : names) EXPECT_EQ(ViewOf(names, name), AliasOf(name)) << name;
}

TEST(DosViews, AnAliasDependsOnlyOnItsOwnName) {
    const std::string alias = ViewOf({"longfilename1.txt"}, "longfilename1.txt");
    // The neighbours share the prefix and extension, and "LONGFILE.TXT" is what plain cutting
    // would have produced; none of them may change the alias.
    std::vector<std::string> names{"longfilename1.txt", "longfilename0.txt", "LONGFILE.TXT"};
    for (int i = 2; i < 200; ++i) names.push_back("longfilename" + std::to_string(i) + ".txt");
    EXPECT_EQ(ViewOf(names, "longfilename1.txt"), alias);
}

TEST(DosViews, CaseTwinsTheFirstInOrderKeepsThePlainName) {
    // Bytewise order puts upper case first.
    const std::vector<std::string> names{"readme.txt", "README.TXT", "ReadMe.Txt"};
    EXPECT_EQ(ViewOf(names, "README.TXT"), "README.TXT");
    EXPECT_EQ(ViewOf(names, "ReadMe.Txt"), AliasOf("ReadMe.Txt"));
    EXPECT_EQ(ViewOf(names, "readme.txt"), AliasOf("readme.txt"));
}

TEST(DosViews, ClashesTheFirstInOrderKeepsItsAliasAndPlainNamesWin) {
    // "longname1008.txt" and "longname299.txt" have the same first alias, LON~ESB4.TXT;
    // "lon~esb4.txt" is that alias as a plain name, "LON~M7H2.TXT" the second of longname1.txt.
    ASSERT_EQ(AliasOf("longname1008.txt"), "LON~ESB4.TXT");
    ASSERT_EQ(AliasOf("longname299.txt"), "LON~ESB4.TXT");
    // In the first case "longname1008.txt" sorts first, as '1' comes before '2', and keeps the
    // shared alias. In the second "lon~esb4.txt" sorts after it, as '~' comes after 'g', yet wins
    // because plain names are given out first. In the last, two plain names push "longname1.txt"
    // on to attempt 2.
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> views;  // of the names in the same order
    } cases[] = {
        {{"longname299.txt", "longname1008.txt"}, {"LON~KA9M.TXT", "LON~ESB4.TXT"}},
        {{"lon~esb4.txt", "longname1008.txt"}, {"LON~ESB4.TXT", AliasOf("longname1008.txt", 1)}},
        {{"longname1.txt", "LON~0X7T.TXT"}, {"LON~M7H2.TXT", "LON~0X7T.TXT"}},
        {{"longname1.txt", "lon~m7h2.txt", "LON~0X7T.TXT"},
         {AliasOf("longname1.txt", 2), "LON~M7H2.TXT", "LON~0X7T.TXT"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> order = c.names;
        // next_permutation visits every order only when it starts from the sorted one: two orders
        // for two names, six for three.
        std::sort(order.begin(), order.end());
        do {  // the order the names come in does not matter
            SCOPED_TRACE(::testing::PrintToString(order));
            for (size_t i = 0; i < c.names.size(); ++i)
                EXPECT_EQ(ViewOf(order, c.names[i]), c.views[i]);
            // ViewOf sorts its input, so it is this folder, filled one name at a time, that really
            // meets the different orders.
            FolderNames folder;
            for (const std::string& name : order) folder.Add(name);
            for (size_t i = 0; i < c.names.size(); ++i)
                EXPECT_EQ(*folder.DosNameOf(c.names[i]), c.views[i]);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(DosViews, ManyClashesStillGiveUniqueNames) {
    std::vector<std::string> names;
    // All these names share "LON" and ".TXT", which leaves only the four hash characters to tell
    // them apart. With 1,336,336 values and 3000 names, about three clashing pairs are to be
    // expected.
    for (int i = 0; i < 3000; ++i) names.push_back("longname" + std::to_string(i) + ".txt");
    names.push_back("lon~esb4.txt");
    const std::vector<std::string> views = DosViews(names);
    std::vector<std::string> unique = views;
    std::sort(unique.begin(), unique.end());
    // std::unique removes only neighbours that are equal, hence the sort; it returns the end when
    // there was nothing to remove.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    // A name that normalizes to itself is upper-case, within 8.3 and free of forbidden characters.
    for (const std::string& v : views) EXPECT_EQ(NormalizeDosName(v), v) << v;
    EXPECT_EQ(AliasOf("longname1.txt", 64), "~XM5QMKT.TXT");  // past the short attempts
}

TEST(DosViews, EveryViewIsAValidUniqueShortName) {
    // Edge cases side by side: case twins with and without a plain form, bytes that are not valid
    // UTF-8, names made of dots, and a lone tilde, which is a valid name.
    const std::vector<std::string> names =
        Sorted({"a", "A", "a.b.c", "A.B.C", "x y", "X Y", "\xff\xfe", "-", ".", "..a", "a..", "~"});
    const std::vector<std::string> views = DosViews(names);
    std::vector<std::string> unique = views;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    for (const std::string& v : views) EXPECT_EQ(NormalizeDosName(v), v) << v;
}

TEST(DosViews, SameNamesGiveTheSameViewsEveryTime) {
    const std::vector<std::string> names =
        Sorted({"zeta long name.txt", "alpha long name.txt", "Alpha Long Name.txt", "b"});
    // Two separate computations must agree, so nothing may depend on the iteration order of a hash
    // table.
    EXPECT_EQ(DosViews(names), DosViews(names));
}

// Names kept up through additions and removals equal those computed afresh for the same set:
// a pool full of clashes (case twins, shared first aliases, plain names equal to aliases).
TEST(FolderNames, KeptUpViewsEqualFreshOnes) {
    const std::vector<std::string> pool{
        "longname1008.txt", "longname299.txt", "lon~esb4.txt", "LON~KA9M.TXT", "longname1.txt",
        "LON~0X7T.TXT",     "lon~m7h2.txt",    "readme.txt",   "README.TXT",   "ReadMe.Txt",
        "plain.txt",        "a long name",     "x~1.txt",
    };
    FolderNames kept;
    std::set<std::string> present;
    // A fixed seed makes each run take the same steps, so a failing step number can be reproduced.
    // The unsigned arithmetic wraps by definition.
    uint32_t state = 12345;
    for (int step = 0; step < 3000; ++step) {
        state = state * 1103515245 + 12345;
        // Uses the high bits, since the low bits of such a generator repeat after a short period.
        const std::string& name = pool[(state >> 16) % pool.size()];
        // Toggling keeps the set moving both ways, so names are displaced and released again and
        // again.
        if (present.count(name) != 0) {
            EXPECT_TRUE(kept.Remove(name));
            present.erase(name);
        } else {
            EXPECT_TRUE(kept.Add(name));
            present.insert(name);
        }
        const FolderNames fresh(std::vector<std::string>(present.begin(), present.end()));
        // Stops at the first difference, because later steps would only build on a wrong state.
        ASSERT_EQ(kept.Views(), fresh.Views()) << "step " << step << ": " << name;
        // Views shows only the host-to-DOS direction; this checks that the reverse map was kept in
        // step.
        for (const auto& [host, dos] : kept.Views()) ASSERT_EQ(*kept.HostNameOf(dos), host);
    }
    EXPECT_FALSE(kept.Remove("not there"));
}

TEST(HostNameOf, IsTheDosNameInUtf8) {
    EXPECT_EQ(HostNameOf("README.TXT"), "README.TXT");
    // The byte 0x8E is a code page 437 character and becomes two bytes in UTF-8.
    EXPECT_EQ(HostNameOf("\x8ERGER.TXT"), "ÄRGER.TXT");
}

}  // namespace
}  // namespace zeb::os::host
