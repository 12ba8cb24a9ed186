// config_test.cpp — zebos.cnf: settings, defaults and the faults a line can have.
#include "os/config.h"

#include <gtest/gtest.h>

namespace zeb::os {
namespace {

TEST(DefaultPlatformConfig, HomeIsCAndRootIsD) {
    const PlatformConfig config = DefaultPlatformConfig();
    // The home directory differs from host to host, so the test asks only that it is set and
    // absolute.
    EXPECT_FALSE(config.drives[2].hostRoot.empty());
    EXPECT_EQ(config.drives[2].hostRoot.front(), '/');
    EXPECT_EQ(config.drives[3].hostRoot, "/");
    EXPECT_TRUE(config.drives[0].hostRoot.empty());
    EXPECT_TRUE(config.drives[1].hostRoot.empty());
    EXPECT_EQ(config.printerKind, PlatformConfig::PrinterKind::Default);
    EXPECT_FALSE(config.memory.has_value());
}

TEST(ParsePlatformConfig, ReadsEverySetting) {
    // The lines mix the forms a user may type: keywords in either case, a trailing comment, a CR
    // LF end, outer blanks and a path with a blank inside.
    const std::string_view text =
        "# drives for the test\n"
        "\n"
        "drive a: /tmp/floppy\n"
        "DRIVE B: /tmp/small disk capacity 360000   # a comment\n"
        "Drive C: /srv/c/\n"
        "drive D: none\r\n"
        "drive E: /mnt/e Capacity 720000\n"
        "  printer command lpr -P office  \n"
        "memory 300000\n"
        "screenlog /tmp/screen.log\n"
        "screen Corner\n";
    // Starting from the defaults gives the C: and D: lines something to change, since both letters
    // are already mapped.
    PlatformConfig config = DefaultPlatformConfig();
    // Checked before parsing, so that the false at the end can only come from the "screen Corner"
    // line.
    EXPECT_TRUE(config.screenCentred);
    std::string error;
    ASSERT_TRUE(ParsePlatformConfig(text, "zebos.cnf", config, error)) << error;
    EXPECT_EQ(config.drives[0].hostRoot, "/tmp/floppy");
    EXPECT_EQ(config.drives[0].floppyCapacity, 1457664u);  // floppy letters default
    // The blank in the path survives, because only the last two words are taken off as the
    // capacity.
    EXPECT_EQ(config.drives[1].hostRoot, "/tmp/small disk");
    EXPECT_EQ(config.drives[1].floppyCapacity, 360000u);
    // The line says "/srv/c/"; the trailing slash is dropped.
    EXPECT_EQ(config.drives[2].hostRoot, "/srv/c");
    // Without a capacity, a letter after B: gets 0 and so is a fixed drive, while A: above gets
    // the floppy default.
    EXPECT_EQ(config.drives[2].floppyCapacity, 0u);
    EXPECT_TRUE(config.drives[3].hostRoot.empty());
    EXPECT_EQ(config.drives[4].hostRoot, "/mnt/e");
    // An explicit capacity makes a letter after B: a floppy as well.
    EXPECT_EQ(config.drives[4].floppyCapacity, 720000u);
    EXPECT_EQ(config.printerKind, PlatformConfig::PrinterKind::Command);
    // The blanks around the line are gone, those between the arguments are kept.
    EXPECT_EQ(config.printerTarget, "lpr -P office");
    EXPECT_EQ(config.memory, 300000u);
    EXPECT_EQ(config.screenLog, "/tmp/screen.log");
    EXPECT_FALSE(config.screenCentred);
}

TEST(ParsePlatformConfig, LaterLinesWin) {
    PlatformConfig config = DefaultPlatformConfig();
    std::string error;
    // A repeated setting is no fault: each line overwrites what the earlier one stored. The "none"
    // for C: does not block the later "/x", and the printer's kind and target change together.
    ASSERT_TRUE(
        ParsePlatformConfig("printer command lp\nprinter file /tmp/p.txt\n"
                            "drive c: none\ndrive c: /x\n",
                            "zebos.cnf", config, error));
    EXPECT_EQ(config.printerKind, PlatformConfig::PrinterKind::File);
    EXPECT_EQ(config.printerTarget, "/tmp/p.txt");
    EXPECT_EQ(config.drives[2].hostRoot, "/x");
}

TEST(ParsePlatformConfig, ABadLineNamesFileLineAndFault) {
    using namespace std::literals;
    const struct {
        std::string_view text, error;
    } cases[] = {
        {"drive\n", "/p/zebos.cnf, line 1: drive letter expected, as in \"drive A: /path\""},
        {"# ok\ndrive 1: /x\n",
         "/p/zebos.cnf, line 2: drive letter expected, as in \"drive A: /path\""},
        {"drive C /x\n", "/p/zebos.cnf, line 1: drive letter expected, as in \"drive A: /path\""},
        {"drive C:\n",
         "/p/zebos.cnf, line 1: host directory or \"none\" expected after the drive letter"},
        {"drive C: relative/dir\n",
         "/p/zebos.cnf, line 1: host directory must be an absolute path"},
        {"drive A: /x capacity\n",
         "/p/zebos.cnf, line 1: capacity must be a number of bytes from 1 to 4294967295"},
        {"drive A: /x capacity 0\n",
         "/p/zebos.cnf, line 1: capacity must be a number of bytes from 1 to 4294967295"},
        {"drive A: /x capacity 12k\n",
         "/p/zebos.cnf, line 1: capacity must be a number of bytes from 1 to 4294967295"},
        {"drive A: /x capacity 4294967296\n",
         "/p/zebos.cnf, line 1: capacity must be a number of bytes from 1 to 4294967295"},
        {"drive A: capacity 100\n",
         "/p/zebos.cnf, line 1: host directory expected before \"capacity\""},
        {"\n\nprinter\n",
         "/p/zebos.cnf, line 3: \"printer command CMD\" or \"printer file PATH\" expected"},
        {"printer spool lp\n",
         "/p/zebos.cnf, line 1: \"printer command CMD\" or \"printer file PATH\" expected"},
        {"printer command\n", "/p/zebos.cnf, line 1: printer command expected"},
        {"printer file out.txt\n", "/p/zebos.cnf, line 1: printer file must be an absolute path"},
        {"memory\n", "/p/zebos.cnf, line 1: memory must be a number of bytes from 0 to 4294967295"},
        {"memory -5\n",
         "/p/zebos.cnf, line 1: memory must be a number of bytes from 0 to 4294967295"},
        {"memory 100 200\n",
         "/p/zebos.cnf, line 1: memory must be a number of bytes from 0 to 4294967295"},
        {"screenlog log.txt\n", "/p/zebos.cnf, line 1: screen log must be an absolute path"},
        {"colour blue\n", "/p/zebos.cnf, line 1: unknown setting \"colour\""},
        {"screen left\n", "/p/zebos.cnf, line 1: \"screen centre\" or \"screen corner\" expected"},
        // A zero byte would cut the path; a lone carriage return inside a line is no line end.
        {"memory 1\ndrive C: /srv\0/etc\n"sv,
         "/p/zebos.cnf, line 2: control character in the line"},
        {"screenlog /tmp/a\rb\n", "/p/zebos.cnf, line 1: control character in the line"},
        {"printer command lp\x1b[2J\n", "/p/zebos.cnf, line 1: control character in the line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for every case, because a failed parse keeps the good lines before the fault,
        // such as "memory 1" in the zero byte case.
        PlatformConfig config = DefaultPlatformConfig();
        std::string error;
        EXPECT_FALSE(ParsePlatformConfig(c.text, "/p/zebos.cnf", config, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ParsePlatformConfig, CommentsAndBlankLinesOnly) {
    PlatformConfig config = DefaultPlatformConfig();
    std::string error;
    // The blanks and the tab in front of the '#' are trimmed after the comment is cut, which
    // leaves an empty line.
    EXPECT_TRUE(ParsePlatformConfig("# nothing\n   \n\t# more\n", "zebos.cnf", config, error));
    // With empty text the loop never runs, and that counts as success.
    EXPECT_TRUE(ParsePlatformConfig("", "zebos.cnf", config, error));
    // With no line end, the last line is everything that is left.
    EXPECT_TRUE(ParsePlatformConfig("memory 1", "zebos.cnf", config, error));  // no final line end
    EXPECT_EQ(config.memory, 1u);
    // Tabs separate like blanks; a carriage return before the line end is part of the end.
    EXPECT_TRUE(
        ParsePlatformConfig("memory\t2\r\n# \x01 in a comment\n", "zebos.cnf", config, error))
        << error;
    // The value is 2 only if the tab separated the words and the carriage return was trimmed
    // before the number was read. The 0x01 passes because it stands in a comment, which is cut off
    // before control characters are looked for.
    EXPECT_EQ(config.memory, 2u);
}

}  // namespace
}  // namespace zeb::os
