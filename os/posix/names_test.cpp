// names_test.cpp — the DOS view of host names: plain names, aliases, case twins.
#include "os/posix/names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zeb::os::host {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The view of each host name, looked up by name.
std::string ViewOf(const std::vector<std::string>& names, const std::string& name) {
    const std::vector<std::string> sorted = Sorted(names);
    const std::vector<std::string> views = DosViews(sorted);
    const auto it = std::find(sorted.begin(), sorted.end(), name);
    return it == sorted.end() ? std::string("?") : views[it - sorted.begin()];
}

TEST(NormalizeDosName, UpperCasesAndCutsTo83) {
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
    const std::vector<std::string> names{"readme.txt", "A.B", "Makefile", "x~1.txt", "Ärger.txt"};
    EXPECT_EQ(ViewOf(names, "readme.txt"), "README.TXT");
    EXPECT_EQ(ViewOf(names, "A.B"), "A.B");
    EXPECT_EQ(ViewOf(names, "Makefile"), "MAKEFILE");
    EXPECT_EQ(ViewOf(names, "x~1.txt"), "X~1.TXT");
    EXPECT_EQ(ViewOf(names, "Ärger.txt"), "\x8ERGER.TXT");
}

TEST(DosViews, OtherNamesGetAliasesInHostNameOrder) {
    const std::vector<std::string> names{
        "longfilename2.text", "longfilename1.text", ".profile", "my file.txt", "archive.tar.gz",
        "a+b=c.txt",          "日本.txt",           "...",      "trailing.",   "name.html",
    };
    EXPECT_EQ(ViewOf(names, "longfilename1.text"), "LONGFI~1.TEX");
    EXPECT_EQ(ViewOf(names, "longfilename2.text"), "LONGFI~2.TEX");
    EXPECT_EQ(ViewOf(names, ".profile"), "PROFIL~1");
    EXPECT_EQ(ViewOf(names, "my file.txt"), "MYFILE~1.TXT");
    EXPECT_EQ(ViewOf(names, "archive.tar.gz"), "ARCHIV~1.GZ");
    EXPECT_EQ(ViewOf(names, "a+b=c.txt"), "A_B_C~1.TXT");
    EXPECT_EQ(ViewOf(names, "日本.txt"), "__~1.TXT");
    EXPECT_EQ(ViewOf(names, "..."), "_~1");
    EXPECT_EQ(ViewOf(names, "trailing."), "TRAILI~1");
    EXPECT_EQ(ViewOf(names, "name.html"), "NAME~1.HTM");
}

TEST(DosViews, CaseTwinsTheFirstInOrderKeepsThePlainName) {
    // Bytewise order puts upper case first.
    const std::vector<std::string> names{"readme.txt", "README.TXT", "ReadMe.Txt"};
    EXPECT_EQ(ViewOf(names, "README.TXT"), "README.TXT");
    EXPECT_EQ(ViewOf(names, "ReadMe.Txt"), "README~1.TXT");
    EXPECT_EQ(ViewOf(names, "readme.txt"), "README~2.TXT");
}

TEST(DosViews, AliasesSkipNamesThatArePlainElsewhere) {
    const std::vector<std::string> names{"longname.text", "LONGNA~1.TEX", "longname2.text"};
    EXPECT_EQ(ViewOf(names, "LONGNA~1.TEX"), "LONGNA~1.TEX");
    EXPECT_EQ(ViewOf(names, "longname.text"), "LONGNA~2.TEX");
    EXPECT_EQ(ViewOf(names, "longname2.text"), "LONGNA~3.TEX");
}

TEST(DosViews, LongNumbersShortenTheBase) {
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i) names.push_back("verylongname" + std::to_string(1000 + i));
    const std::vector<std::string> sorted = Sorted(names);
    const std::vector<std::string> views = DosViews(sorted);
    EXPECT_EQ(views[0], "VERYLO~1");
    EXPECT_EQ(views[9], "VERYL~10");
    EXPECT_EQ(views[99], "VERY~100");
    std::vector<std::string> unique = views;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    for (const std::string& v : views) EXPECT_LE(v.size(), 8u) << v;
}

TEST(DosViews, EveryViewIsAValidUniqueShortName) {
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
    EXPECT_EQ(DosViews(names), DosViews(names));
}

TEST(HostNameOf, IsTheDosNameInUtf8) {
    EXPECT_EQ(HostNameOf("README.TXT"), "README.TXT");
    EXPECT_EQ(HostNameOf("\x8ERGER.TXT"), "ÄRGER.TXT");
}

}  // namespace
}  // namespace zeb::os::host
