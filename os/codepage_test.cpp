// codepage_test.cpp — code page 437 to UTF-8 and back.
#include "os/codepage.h"

#include <gtest/gtest.h>

namespace zeb::os {
namespace {

// The round trip holds only while no two bytes from 1 to 255 share a glyph; if two did, one would
// come back as the other.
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
    // The literal is split after \xE1 because a hex escape takes every hex digit that follows:
    // with the "e" joined on, it would be read as one escape, \xE1e.
    EXPECT_EQ(Cp437ToUtf8("Gr\x94\xE1"
                          "e"),
              "Größe");
}

TEST(Cp437, TextKeepsControlCharacters) {
    EXPECT_EQ(Cp437TextToUtf8("a\r\n\x0c\x84"), "a\r\n\x0c\xC3\xA4");
    // The carriage return that the text form above lets through becomes the glyph of 0x0D here, so
    // the two functions cannot stand in for each other.
    EXPECT_EQ(Cp437ToUtf8("\r"), "♪");
}

TEST(Cp437, Utf8WithoutACp437FormIsRefused) {
    EXPECT_EQ(Utf8ToCp437("€"), std::nullopt);
    EXPECT_EQ(Utf8ToCp437("\xC3"), std::nullopt);          // cut sequence
    EXPECT_EQ(Utf8ToCp437("\xC0\xAF"), std::nullopt);      // overlong slash
    EXPECT_EQ(Utf8ToCp437("\xED\xA0\x80"), std::nullopt);  // surrogate
    // CR and LF are accepted as themselves, although the first test shows that their glyphs lead
    // to the same bytes: both forms of a control byte convert back.
    EXPECT_EQ(Utf8ToCp437("Äß\r\n"), "\x8E\xE1\r\n");
    // One replacement stands for one character, not one byte: the three bytes of the euro sign
    // give a single '_', and the stray 0xFF gives the other.
    EXPECT_EQ(Utf8ToCp437Lossy("a€\xFF"
                               "b",
                               '_'),
              "a__b");
}

TEST(TextFiles, EncodingFoundAndTextRoundTrips) {
    const struct {
        std::string_view bytes;
        TextEncoding encoding;
        std::string_view cp437;
    } cases[] = {
        {"plain\r\n", TextEncoding::Utf8, "plain\r\n"},
        {"", TextEncoding::Utf8, ""},
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x94\x80\n",
         TextEncoding::Utf8,
         "Gr\x94\xE1"
         "e \xC4\n"},
        {"Gr\x94\xE1"
         "e",
         TextEncoding::Cp437,
         "Gr\x94\xE1"
         "e"},  // a DOS text stays as it is
        {"cut \xC3", TextEncoding::Cp437, "cut \xC3"},
        {"1 \xE2\x82\xAC", TextEncoding::Utf8Lossy, "1 ?"},             // the euro sign
        {"\xE2\x99\xA5 \xE2\x8C\x82", TextEncoding::Utf8Lossy, "? ?"},  // glyphs of 0x03, 0x7F
        {"tab\t\x7F\x1A", TextEncoding::Utf8, "tab\t\x7F\x1A"},         // controls stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        const DecodedText text = DecodeText(c.bytes);
        EXPECT_EQ(text.encoding, c.encoding);
        EXPECT_EQ(text.cp437, c.cp437);
        // A lossy text cannot round-trip: "1 €" was read as "1 ?", and the '?' no longer tells
        // which character it replaced.
        if (c.encoding != TextEncoding::Utf8Lossy) {
            EXPECT_EQ(EncodeText(text.cp437, text.encoding), c.bytes);
        }
    }
    // The same byte 0x84 is written as two bytes or as one depending on the encoding, so a caller
    // has to keep the encoding that came with the text.
    EXPECT_EQ(EncodeText("\x84 \xC4", TextEncoding::Utf8), "\xC3\xA4 \xE2\x94\x80");
    EXPECT_EQ(EncodeText("\x84", TextEncoding::Cp437), "\x84");
}

TEST(TextFiles, ACharacterSplitBetweenPiecesIsKeptWhole) {
    const std::string text = "\xC3\xA4\xE2\x94\x80\xE2\x82\xAC";  // ä ─ €
    // The text has 2 + 3 + 3 = 8 bytes. Cuts 0 and 8 are included, so an empty first or last piece
    // is tried too.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Classifier and decoder carry unfinished bytes from piece to piece, so each cut needs
        // fresh ones.
        TextClassifier classifier;
        classifier.Add(std::string_view(text).substr(0, cut));
        classifier.Add(std::string_view(text).substr(cut));
        EXPECT_EQ(classifier.Result(), TextEncoding::Utf8Lossy);
        TextDecoder decoder(TextEncoding::Utf8Lossy);
        std::string shown = decoder.Decode(std::string_view(text).substr(0, cut));
        shown += decoder.Decode(std::string_view(text).substr(cut));
        EXPECT_EQ(shown, "\x84\xC4?");
    }
    TextClassifier unfinished;
    // Both trailing bytes are a proper start of a character, so the fault shows only when the text
    // ends there.
    unfinished.Add("ok \xE2\x94");
    EXPECT_EQ(unfinished.Result(), TextEncoding::Cp437);
}

}  // namespace
}  // namespace zeb::os
