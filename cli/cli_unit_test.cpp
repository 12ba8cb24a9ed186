// cli_unit_test.cpp — the pure parts of the command line: arguments, sizes, safe text, JSON,
// comments, name lists, exit-code ranking, entry patterns and the verdicts of a test.
#include <gtest/gtest.h>

#include "cli/cli_exit.h"
#include "cli/cli_inputs.h"
#include "cli/cli_options.h"
#include "cli/cli_select.h"
#include "cli/cli_text.h"
#include "cli/cli_verdict.h"
#include "cli/host_files.h"

namespace zeb::cli {
namespace {

// One command line covers the ways a short option may be written: "-ry" bundles two flags, "-mf"
// carries its value attached, and "-x" and "-V" take theirs from the next argument. The first
// plain argument after the command is the archive, later ones are files. After "--" nothing is an
// option any more, so "-q" lands among the files and quiet stays false.
TEST(ParseArguments, OptionsStandAnywhereUntilTheDoubleDash) {
    const ParseResult r = ParseArguments(
        {"a", "-ry", "arc.zeb", "-mf", "dir", "-x", "*.o", "-V", "1440k", "--", "-q"});
    // An assertion rather than an expectation: after a failed parse the options mean nothing, so
    // the checks below would only add noise to the error printed here.
    ASSERT_TRUE(r.ok) << r.error;
    const Options& o = r.options;
    EXPECT_EQ(o.command, Command::Add);
    EXPECT_TRUE(o.recurse);
    EXPECT_EQ(o.overwrite, Overwrite::Always);
    EXPECT_EQ(o.method, 'f');
    EXPECT_EQ(o.archive, "arc.zeb");
    EXPECT_EQ(o.files, (std::vector<std::string>{"dir", "-q"}));
    EXPECT_EQ(o.excludes, (std::vector<std::string>{"*.o"}));
    // The k suffix multiplies by 1024: 1440 * 1024 = 1474560.
    EXPECT_EQ(o.volumeSize, 1474560u);
    EXPECT_FALSE(o.quiet);
}

// The equals sign is one of two forms: "--output dir" takes its value from the next argument. A
// lone "-" as the password file must come through as a value, not be taken for an option or a file
// name.
TEST(ParseArguments, LongOptionsTakeTheirValueAfterAnEqualsSign) {
    const ParseResult r =
        ParseArguments({"a", "--method=f", "--exclude=*.o", "--output", "dir", "--volume-size=10m",
                        "--password-file=-", "--recurse", "x.zeb", "f"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.method, 'f');
    EXPECT_EQ(r.options.excludes, (std::vector<std::string>{"*.o"}));
    EXPECT_EQ(r.options.targetDirectory, "dir");
    EXPECT_EQ(r.options.volumeSize, 10485760u);
    EXPECT_EQ(r.options.passwordFile, "-");
    EXPECT_TRUE(r.options.recurse);
}

// The help is printed from the table that parses: every option is in it, on lines that fit.
TEST(ParseArguments, TheHelpListsEveryOptionItParses) {
    const std::string help = OptionsHelp();
    // The blank after each text makes sure that the option's name or its value letter ends there,
    // so a longer name starting the same way does not satisfy the search.
    for (const char* shown :
         {"-r, --recurse ", "      --password-file F ", "-m, --method s|f|l|n|m|u",
          "-c, --to-stdout ", "-L, --lowercase ", "--entry NAME "})
        EXPECT_NE(help.find(shown), std::string::npos) << shown;
    size_t start = 0;
    // The walk relies on the help ending in a newline, since each pass measures up to the next one
    // and goes on just behind it. The newline itself does not count towards the 80 columns.
    while (start < help.size()) {
        const size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
}

// Messages are compared word for word, so rewording one means changing its row here. Some rows
// also fix which fault is reported first: "a -m" lacks both a value and an archive, and the
// missing value wins. A bad value given in the long form is reported under the short name, as
// "--method=q" shows, and an unknown long option is named without its "=1".
TEST(ParseArguments, RefusesWhatCannotWork) {
    const struct {
        std::vector<std::string> args;
        std::string_view error;
    } cases[] = {
        {{}, "no command given"},
        {{"z", "x.zeb"}, "unknown command 'z'"},
        {{"a"}, "no archive given"},
        {{"u", "x.zeb"}, "no files given"},
        {{"a", "-m", "q", "x.zeb"}, "-m takes s, f, l, n, m or u"},
        {{"a", "-m"}, "-m needs a value"},
        {{"x", "-V", "10m", "x.zeb"}, "-V makes a new volume set and goes with a only"},
        {{"a", "-V", "ten", "x.zeb"}, "-V takes a size such as 1440k or 10m"},
        {{"a", "-j", "0", "x.zeb", "f"}, "-j takes a thread count from 1 to 256"},
        {{"a", "-j", "2x", "x.zeb", "f"}, "-j takes a thread count from 1 to 256"},
        {{"a", "-j"}, "-j needs a value"},
        {{"x", "--json", "x.zeb"}, "--json goes with l, v and t"},
        {{"t", "-p", "--password-file", "f", "x.zeb"}, "-p and --password-file exclude each other"},
        {{"d", "x.zeb"}, "d needs the names of the entries to delete"},
        {{"c", "--clear", "x.zeb", "f"}, "--clear and a comment file exclude each other"},
        {{"c", "-x", "*.txt", "x.zeb"}, "-x goes with the commands that take names, not with c"},
        {{"l", "--bogus", "x.zeb"}, "unknown option '--bogus'"},
        {{"l", "-k", "x.zeb"}, "unknown option '-k'"},
        {{"l", "--json=yes", "x.zeb"}, "--json takes no value"},
        {{"l", "--bogus=1", "x.zeb"}, "unknown option '--bogus'"},
        {{"x", "x.zeb", "--password-file"}, "--password-file needs a file name"},
        {{"x", "--method=q", "x.zeb"}, "-m takes s, f, l, n, m or u"},
        {{"l", "-c", "x.zeb"}, "-c goes with x and e"},
        {{"d", "-", "a.txt"},
         "'-' as the archive goes with l, v, t, x, e (standard input) and a (standard output)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ParseResult r = ParseArguments(c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

// A request for help beats the checks that would refuse the rest of the line: "x --help" has no
// archive and still parses.
TEST(ParseArguments, HelpAndVersionNeedNoArchive) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"help"}, {"x", "--help"}}) {
        const ParseResult r = ParseArguments(args);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.options.command, Command::Help);
    }
    EXPECT_EQ(ParseArguments({"--version"}).options.command, Command::Version);
}

// The result must fit 32 bits, which sets the upper limit: 4095m is 4095 * 1048576 = 4293918720
// and fits, while 4096m is exactly 2^32 and is refused instead of wrapping to 0. A unit without
// digits, a sign or a fraction is refused too.
TEST(ParseSize, PowersOf1024AndNothingElse) {
    const struct {
        std::string_view text;
        bool ok;
        uint32_t bytes;
    } cases[] = {
        {"65536", true, 65536},  {"1440k", true, 1474560}, {"1440K", true, 1474560},
        {"10m", true, 10485760}, {"10MB", true, 10485760}, {"4095m", true, 4293918720u},
        {"4096m", false, 0},     {"", false, 0},           {"k", false, 0},
        {"10x", false, 0},       {"-5", false, 0},         {"1.5m", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t bytes = 0;
        EXPECT_EQ(ParseSize(c.text, bytes), c.ok);
        // After a refusal only the return value is checked; what the output then holds is left
        // open.
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

// Printable reads code page 437 and gives UTF-8, whereas PrintableHost reads text that should
// already be UTF-8. Both replace just the control character, so the rest of an escape sequence
// stays visible as plain text that a terminal no longer acts on.
TEST(SafeText, NoControlByteSurvives) {
    EXPECT_EQ(Printable("A\x1B[2J\a\x7F\x84"), "A?[2J??\xC3\xA4");  // 0x84 is a-umlaut
    EXPECT_EQ(PrintableHost("ok\x1B]0;x\a"), "ok?]0;x?");
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // "31" would become part of \x9B. The two bytes form one character and so give one question
    // mark.
    EXPECT_EQ(PrintableHost("\xC2\x9B"
                            "31m"),
              "?31m");                                 // C1 control (CSI) in UTF-8
    EXPECT_EQ(PrintableHost("bad\xFF\xC3"), "bad??");  // not UTF-8
    EXPECT_EQ(PrintableHost("\xC3\x84rger \xE2\x82\xAC"), "\xC3\x84rger \xE2\x82\xAC");
}

TEST(JsonString, EscapesQuotesControlsAndBrokenText) {
    EXPECT_EQ(JsonString("a\"b\\c\nd\te"), "\"a\\\"b\\\\c\\nd\\te\"");
    EXPECT_EQ(JsonString("\x1B[m\xC2\x9B"), "\"\\u001b[m\\u009b\"");
    EXPECT_EQ(JsonString("x\xFF"), "\"x?\"");
}

// A bare newline gains a carriage return, while an existing pair is not doubled. The replaced flag
// is set only when a character was lost: bytes that are not UTF-8 pass unchanged and leave it
// false, though their line ends are still converted. A lost character gives one question mark
// however many bytes it had.
TEST(Comments, DosLineEndsAndCodePage437BothWays) {
    const struct {
        std::string_view host, cp437;
        bool replaced;
    } cases[] = {
        {"one\ntwo\r\n\xC3\xA4", "one\r\ntwo\r\n\x84", false},
        {"\xFFraw\n", "\xFFraw\r\n", false},  // not UTF-8: taken as it stands
        // UTF-8 that code page 437 cannot hold: the euro sign, a CJK character, a smiley whose
        // only code page 437 form is a control byte.
        {"\xE2\x82\xAC 5, \xE6\x97\xA5 \xE2\x98\xBA \xC3\xA4\n", "? 5, ? ? \x84\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const HostComment comment = CommentFromHost(c.host);
        EXPECT_EQ(comment.cp437, c.cp437);
        EXPECT_EQ(comment.replaced, c.replaced);
    }
    // The way back also disarms what an archive may hold: the escape byte becomes a question mark,
    // while tabs and line ends survive.
    EXPECT_EQ(CommentToHost("one\r\ntwo\x1B\x84\t."), "one\ntwo?\xC3\xA4\t.");
}

TEST(SplitNames, LinesOrNulBytes) {
    // With line separators, the carriage return before a newline is dropped and empty lines give
    // no name. A leading dash has no meaning here, so "-d" is an ordinary name.
    EXPECT_EQ(SplitNames("a\nb c\r\n\n-d\n", false), (std::vector<std::string>{"a", "b c", "-d"}));
    // The length of 8 is given because a view built from the bare literal would stop at the first
    // NUL. In this mode newlines and carriage returns belong to the name.
    EXPECT_EQ(SplitNames(std::string_view("a\nb\0c\r\0\0", 8), true),
              (std::vector<std::string>{"a\nb", "c\r"}));
}

TEST(Worse, RanksTheExitCodes) {
    EXPECT_EQ(Worse(kExitOk, kExitWarning), kExitWarning);
    EXPECT_EQ(Worse(kExitWarning, kExitWrongPassword), kExitWrongPassword);
    EXPECT_EQ(Worse(kExitWrongPassword, kExitBadCheck), kExitBadCheck);
    EXPECT_EQ(Worse(kExitBadCheck, kExitDamaged), kExitDamaged);
    EXPECT_EQ(Worse(kExitDamaged, kExitCannotOpen), kExitCannotOpen);
    EXPECT_EQ(Worse(kExitDiskFull, kExitCannotOpen), kExitDiskFull);
    EXPECT_EQ(Worse(kExitFatal, kExitInterrupted), kExitInterrupted);
    // An Outcome keeps the worst code raised so far, so a later success cannot hide an earlier
    // warning.
    Outcome o;
    o.Raise(kExitWarning);
    o.Raise(kExitOk);
    EXPECT_EQ(o.Code(), kExitWarning);
}

// Selects takes the folder, with backslashes and a closing one, apart from the name. A pattern
// containing a slash is held against the whole path, one without against the name alone.
TEST(EntrySelection, NamesOrPathsInAnyCase) {
    EntrySelection s({"*.txt", "sub/deep/*", "none.bin"});
    EXPECT_TRUE(s.Selects("", "A.TXT"));
    EXPECT_TRUE(s.Selects("X\\", "B.TXT"));  // a name pattern matches in every folder
    EXPECT_TRUE(s.Selects("SUB\\DEEP\\", "C.BIN"));
    EXPECT_FALSE(s.Selects("SUB\\", "C.BIN"));
    EXPECT_FALSE(s.Selects("", "README"));
    // As in DOS, "*.*" also takes names without a dot.
    EntrySelection all({"*.*"});
    EXPECT_TRUE(all.Selects("", "README"));
    EXPECT_TRUE(EntrySelection().Selects("ANY\\", "THING"));
}

// A pattern may begin at any folder of the path but must match whole parts, hence "docs" does not
// hit "mydocs". Once its parts are used up, everything deeper counts as well: in
// "w/docs/sub/deep/c" the star takes "deep", and "c" lies below it.
TEST(MatchesPathParts, AFolderWhereverItStandsAndWhatLiesBelowIt) {
    const struct {
        std::string_view pattern, path;
        bool hit;
    } cases[] = {
        {"docs", "docs/a.txt", true},
        {"docs", "proj/docs/sub/a.txt", true},
        {"docs", "mydocs/a.txt", false},
        {"docs/sub/*", "docs/sub/b.txt", true},
        {"docs/sub/*", "docs/a.txt", false},
        {"docs/sub/*", "w/docs/sub/deep/c", true},
        {"*.o", "src/x.o", true},
        {"*.o", "src/x.obj", false},
        {"*/skip/*", "w/deep/skip/c.txt", true},
        {"/abs/*", "/abs/a.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::string(c.path));
        EXPECT_EQ(MatchesPathParts(c.pattern, c.path), c.hit);
    }
}

TEST(EntrySelection, ExclusionsWinAndStillCountAsMatched) {
    EntrySelection s({"*"}, {"*.txt", "./docs"});
    EXPECT_FALSE(s.Selects("", "A.TXT"));
    EXPECT_FALSE(s.Selects("DOCS\\", "B.BIN"));
    EXPECT_TRUE(s.Selects("SRC\\", "B.BIN"));
    // An empty name list stands for all entries, from which the exclusions are then taken away.
    // Exclusions accept backslashes as well as slashes.
    EntrySelection everything({}, {"sub\\*"});
    EXPECT_FALSE(everything.Selects("SUB\\", "C.BIN"));
    EXPECT_TRUE(everything.Selects("", "C.BIN"));
    Outcome outcome;
    EntrySelection onlyExcluded({"*.txt"}, {"*.txt"});
    EXPECT_FALSE(onlyExcluded.Selects("", "A.TXT"));
    // This has to follow the Selects calls, which record the patterns that met an entry. The name
    // pattern did match A.TXT even though the exclusion turned it down, so nothing is reported and
    // the code stays Ok.
    onlyExcluded.ReportUnmatched(outcome);
    EXPECT_EQ(outcome.Code(), kExitOk);
}

// ---- Verdicts ---------------------------------------------------------------------------------

CheckedEntry Protected(CheckValue data, PasswordKey key) {
    // The stored check of a protected entry is the check of its data XORed with the key. XORing
    // stored and computed therefore gives the key back, which is what lets intact entries be
    // recognised without a password.
    return {false, true, XorKey(data, key), data};
}

// Entries a and b imply the same key, so they vouch for each other, and an entry implying a
// different one is damaged whether or not a password was given. A password that differs from the
// shared key is wrong. With a single protected entry there is nothing to compare against, so a
// mismatch is put down to the password.
TEST(JudgeEntries, TheImpliedKeyTellsAWrongPasswordFromDamage) {
    const PasswordKey real = FoldPasswordKey("Secret");
    const PasswordKey other = FoldPasswordKey("Wrong");
    const CheckedEntry a = Protected({1, 2, 3, 4}, real);
    const CheckedEntry b = Protected({9, 9, 9, 9}, real);
    CheckedEntry damaged = Protected({5, 6, 7, 8}, real);
    // Flipping a bit turns 7 into 0x47 while the stored check stays, so this entry implies a key
    // one bit away from the one a and b agree on.
    damaged.computed[2] ^= 0x40;  // the data came back different
    const CheckedEntry plain{false, false, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // Without protection the two checks are compared directly, and the last byte differs.
    const CheckedEntry plainBad{false, false, {1, 1, 1, 1}, {1, 1, 1, 2}};
    const CheckedEntry broken{true, true, {}, {}};
    using V = Verdict;
    const struct {
        std::string_view what;
        std::vector<CheckedEntry> entries;
        // No value means that no password was given, which is different from a wrong one.
        std::optional<PasswordKey> key;
        std::vector<Verdict> verdicts;
    } cases[] = {
        {"right password", {a, b, plain}, real, {V::Ok, V::Ok, V::Ok}},
        {"no password",
         {a, b, plain},
         std::nullopt,
         {V::ProtectedIntact, V::ProtectedIntact, V::Ok}},
        {"wrong password", {a, b}, other, {V::WrongPassword, V::WrongPassword}},
        {"damage, no password",
         {a, damaged, b},
         std::nullopt,
         {V::ProtectedIntact, V::BadCheck, V::ProtectedIntact}},
        {"damage, right password", {a, damaged, b}, real, {V::Ok, V::BadCheck, V::Ok}},
        {"damage, wrong password",
         {a, damaged, b},
         other,
         {V::WrongPassword, V::BadCheck, V::WrongPassword}},
        {"one protected entry", {a}, other, {V::WrongPassword}},
        {"unprotected mismatch", {plainBad, broken}, std::nullopt, {V::BadCheck, V::Damaged}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JudgeEntries(c.entries, c.key), c.verdicts);
    }
}

TEST(JudgeEntries, VerdictsHaveTheirTextsAndCodes) {
    EXPECT_EQ(VerdictText(Verdict::ProtectedIntact), "protected, intact");
    // Missing the password is not a failure in itself: an entry found intact without it still
    // gives 0.
    EXPECT_EQ(VerdictExitCode(Verdict::ProtectedIntact), 0);
    // The codes are written as numbers because callers of the program see those; comparing with
    // the named constants would still pass after a renumbering.
    EXPECT_EQ(VerdictExitCode(Verdict::BadCheck), 3);
    EXPECT_EQ(VerdictExitCode(Verdict::Damaged), 9);
    EXPECT_EQ(VerdictExitCode(Verdict::WrongPassword), 10);
}

}  // namespace
}  // namespace zeb::cli

namespace zeb::cli {
namespace {

// Parts are counted from the end, and empty ones from doubled or closing slashes do not count, so
// "/a//b/c/" has three. Asking for more parts than there are gives an empty string, not a shorter
// path: "/home/u/src/a.txt" has four, so 5 yields nothing. The result never starts with a slash.
TEST(LastHostParts, TheLastNamesWithoutEmptyOnes) {
    const struct {
        const char* path;
        size_t count;
        const char* want;
    } cases[] = {
        {"/home/u/src/a.txt", 2, "src/a.txt"},
        {"/home/u/src/a.txt", 1, "a.txt"},
        {"/home/u/src/a.txt", 4, "home/u/src/a.txt"},
        {"/home/u/src/a.txt", 5, ""},
        {"home/u", 2, "home/u"},
        {"/a//b/c/", 3, "a/b/c"},
        {"/a//b///c", 2, "b/c"},
        {"/a/b", 0, ""},
        {"///", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastHostParts(c.path, c.count), c.want) << c.path << " " << c.count;
}

}  // namespace
}  // namespace zeb::cli
