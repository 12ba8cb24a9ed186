// format_test.cpp — the message format routine.
#include "support/format.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

// Compares Format with literal results. The table calls Format while it is being built, so the
// loop merely compares, and the trace names the pattern that failed. File names have a test of
// their own because their blanks come from the argument and not from the field width.
TEST(Format, FillsConversionsInOrder) {
    const struct {
        std::string pattern;
        std::string expected;
        std::string got;
    } cases[] = {
        {"Dateien:%d", "Dateien:17", Format("Dateien:%d", {17})},
        {"%5d|", "  -42|", Format("%5d|", {-42})},
        {"%-9d|", "123      |", Format("%-9d|", {123})},
        {"%2d", "12345", Format("%2d", {12345})},  // a width never cuts
        {"%d", "4294967295", Format("%d", {4294967295u})},
        {"%s und %s", "eins und zwei", Format("%s und %s", {"eins", std::string("zwei")})},
        {"[%-3s]", "[2.3]", Format("[%-3s]", {"2.3"})},
        {"[%-5s]", "[ab   ]", Format("[%-5s]", {"ab"})},
        {"[%5s]", "[   ab]", Format("[%5s]", {"ab"})},
        {"100%%", "100%", Format("100%%", {})},
        {"missing %s/%d", "missing /0", Format("missing %s/%d", {})},
        {"%x %-", "%x %-", Format("%x %-", {1})},  // not conversions
        {"%s", "", Format("%s", {""})},
        {"%d", "-7", Format("%d", {static_cast<int8_t>(-7)})},
        {"%s", "42", Format("%s", {42})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.got, c.expected);
    }
}

// The name is filled on the left before the width applies, so "X" follows eleven blanks, while
// PROGRAMM.ZEB already has twelve characters and gets none.
TEST(Format, FileNamesArePrecededByBlanksToTwelve) {
    EXPECT_EQ(Format(" %-12s ist kein Verzeichnis", {FileNameArg{"A.TXT"}}),
              "        A.TXT ist kein Verzeichnis");
    EXPECT_EQ(Format("%-12s ist kein ZEB Archiv", {FileNameArg{"PROGRAMM.ZEB"}}),
              "PROGRAMM.ZEB ist kein ZEB Archiv");
    EXPECT_EQ(Format(" Archiv %-12s ist zerst\x94rt", {FileNameArg{"X"}}),
              " Archiv            X ist zerst\x94rt");
    EXPECT_EQ(Format("[%-12s]", {"A.TXT"}), "[A.TXT       ]");  // a plain text is left-aligned
}

}  // namespace
}  // namespace zeb
