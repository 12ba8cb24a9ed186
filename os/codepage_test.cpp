// codepage_test.cpp — code page 437 to UTF-8 and back.
#include "os/codepage.h"

#include <gtest/gtest.h>

namespace zeb::os {
namespace {

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(byte)), byte);
    }
}

TEST(Cp437, GlyphsOfTheScreen) {
    const struct {
        uint8_t byte;
        char32_t glyph;
    } cases[] = {{0x01, 0x263A}, {0x1F, 0x25BC}, {0x41, 'A'},    {0x7F, 0x2302},
                 {0x81, 0x00FC}, {0x8E, 0x00C4}, {0xB3, 0x2502}, {0xC9, 0x2554},
                 {0xCD, 0x2550}, {0xE1, 0x00DF}, {0xFF, 0x00A0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph);
    }
    EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
    EXPECT_EQ(Cp437ToUtf8("Gr\x94\xE1"
                          "e"),
              "Größe");
}

TEST(Cp437, TextKeepsControlCharacters) {
    EXPECT_EQ(Cp437TextToUtf8("a\r\n\x0c\x84"), "a\r\n\x0c\xC3\xA4");
    EXPECT_EQ(Cp437ToUtf8("\r"), "♪");
}

TEST(Cp437, Utf8WithoutACp437FormIsRefused) {
    EXPECT_EQ(Utf8ToCp437("€"), std::nullopt);
    EXPECT_EQ(Utf8ToCp437("\xC3"), std::nullopt);          // cut sequence
    EXPECT_EQ(Utf8ToCp437("\xC0\xAF"), std::nullopt);      // overlong slash
    EXPECT_EQ(Utf8ToCp437("\xED\xA0\x80"), std::nullopt);  // surrogate
    EXPECT_EQ(Utf8ToCp437("Äß\r\n"), "\x8E\xE1\r\n");
    EXPECT_EQ(Utf8ToCp437Lossy("a€\xFF"
                               "b",
                               '_'),
              "a__b");
}

}  // namespace
}  // namespace zeb::os
