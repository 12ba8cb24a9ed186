// codepage.cpp — code page 437 to Unicode (UTF-8) and back.
#include "os/codepage.h"

#include <array>

namespace zeb::os {
namespace {

// The glyph of every code page 437 byte; 0x00 shows blank, 0x01-0x1F and 0x7F the PC's symbols.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Writes one to three bytes, which is enough because callers pass only kCp437 entries and these
// all lie below 0x10000. 0x00FC, for example, becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at pos; none on a malformed or overlong sequence.
std::optional<char32_t> NextCodePoint(std::string_view s, size_t& pos) {
    // The caller must ensure pos < s.size(). pos moves only on success, so a caller that goes on
    // after a failure has to step forward itself or it would loop for ever.
    const auto b0 = static_cast<uint8_t>(s[pos]);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    // The lead byte and its continuation bytes must all be there: a two-byte lead as the last byte
    // leaves 1 <= 1 and fails before the loop can read past the end.
    if (s.size() - pos <= static_cast<size_t>(extra)) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<uint8_t>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    // Smallest value that needs each number of continuation bytes. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong; surrogates and values above 0x10FFFF are refused too.
    constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    pos += extra + 1;
    return c;
}

// For text shown as glyphs: unlike TextByteOf it also finds the symbols of 0x01-0x1F and 0x7F, so
// 0x263A gives 0x01. A space is answered by the first test and so never becomes 0x00, whose table
// entry is also 0x0020.
std::optional<uint8_t> ByteOf(char32_t c) {
    if (c < 0x80) return static_cast<uint8_t>(c);  // controls stay, as in text streams
    for (int b = 0; b < 256; ++b) {
        if (kCp437[b] == c && (b < 0x20 || b >= 0x7F)) return static_cast<uint8_t>(b);
    }
    if (c == 0x03B2) return 0xE1;  // beta shares the glyph of sharp s
    return std::nullopt;
}

// The code page 437 byte of a character in a text: ASCII as it is, the rest from the upper half.
std::optional<uint8_t> TextByteOf(char32_t c) {
    if (c < 0x80) return static_cast<uint8_t>(c);
    // Starting at 0x80 leaves the low symbols out: the section sign 0x00A7 stands only at 0x15 in
    // the table, so it yields none here although ByteOf returns 0x15.
    for (int b = 0x80; b < 256; ++b) {
        if (kCp437[b] == c) return static_cast<uint8_t>(b);
    }
    if (c == 0x03B2) return 0xE1;
    return std::nullopt;
}

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that starts none.
size_t SequenceLength(uint8_t lead) {
    // Judges the lead bits alone; 0xC0 gets 2 here even though NextCodePoint then refuses the
    // sequence.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Walks pending + piece character by character with each(code point or none for a malformed
// sequence); a sequence cut off at the end is kept in pending for the next piece.
template <class Each>
void WalkUtf8(std::string& pending, std::string_view piece, Each each) {
    // Owns the bytes that data views when something was carried over, so it has to live as long as
    // the loop. Without a carry the piece is walked in place.
    std::string joined;
    std::string_view data = piece;
    if (!pending.empty()) {
        joined = pending + std::string(piece);
        data = joined;
    }
    std::string rest;
    size_t pos = 0;
    while (pos < data.size()) {
        const auto lead = static_cast<uint8_t>(data[pos]);
        if (lead < 0x80) {
            each(std::optional<char32_t>(lead));
            ++pos;
            continue;
        }
        const size_t length = SequenceLength(lead);
        // A sequence running past the end is held back only if the bytes present could still
        // belong to it. A final C3 waits for the next piece, whereas a final E2 41 is already
        // malformed and goes on to NextCodePoint.
        if (length != 0 && pos + length > data.size()) {
            bool continues = true;
            for (size_t i = pos + 1; i < data.size(); ++i)
                continues &= (static_cast<uint8_t>(data[i]) & 0xC0) == 0x80;
            if (continues) {
                rest.assign(data.substr(pos));
                break;
            }
        }
        const std::optional<char32_t> c = NextCodePoint(data, pos);
        // Skips just the one bad byte, so the bytes after it are examined afresh: E2 41 reports
        // one malformed sequence and then the letter A.
        if (!c) ++pos;
        each(c);
    }
    // Assigned even when rest is empty, which clears a carry that this piece has completed.
    pending = std::move(rest);
}

}  // namespace

void TextClassifier::Add(std::string_view piece) {
    // One malformed sequence settles the result, so later pieces need no walk. A lossy character
    // does not stop the walk, as a malformed sequence may still follow and outranks it.
    if (invalid_) return;
    WalkUtf8(pending_, piece, [this](std::optional<char32_t> c) {
        if (!c)
            invalid_ = true;
        else if (!TextByteOf(*c))
            lossy_ = true;
    });
}

TextEncoding TextClassifier::Result() const {
    // A carry left after the last piece means the text ends inside a character, which is not valid
    // UTF-8. An empty text counts as Utf8.
    if (invalid_ || !pending_.empty()) return TextEncoding::Cp437;
    return lossy_ ? TextEncoding::Utf8Lossy : TextEncoding::Utf8;
}

std::string TextDecoder::Decode(std::string_view piece) {
    // Bytes pass through unchanged and nothing is ever held back in this encoding.
    if (encoding_ == TextEncoding::Cp437) return std::string(piece);
    std::string out;
    out.reserve(piece.size());
    WalkUtf8(pending_, piece, [&out](std::optional<char32_t> c) {
        // Malformed sequences and characters without a text byte both become one '?'.
        const std::optional<uint8_t> b = c ? TextByteOf(*c) : std::nullopt;
        out += b ? static_cast<char>(*b) : '?';
    });
    return out;
}

DecodedText DecodeText(std::string_view bytes) {
    TextClassifier classifier;
    classifier.Add(bytes);
    DecodedText text;
    text.encoding = classifier.Result();
    // Needs a second pass, since the encoding is known only after the last byte. No cut-off
    // character can stay behind in the decoder, because such a text was classified as Cp437.
    text.cp437 = TextDecoder(text.encoding).Decode(bytes);
    return text;
}

std::string EncodeText(std::string_view cp437, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return std::string(cp437);
    std::string out;
    out.reserve(cp437.size());
    for (const char ch : cp437) {
        const auto b = static_cast<uint8_t>(ch);
        // Bypasses the table so that tabs and line ends stay control characters instead of
        // becoming glyphs. A '?' put in by the decoder is written as '?'.
        if (b < 0x80)
            out += ch;
        else
            AppendUtf8(out, kCp437[b]);
    }
    return out;
}

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    // Control bytes turn into glyphs as well: 0x0A becomes 0x25D9, the bytes E2 97 99.
    for (const char ch : cp437) AppendUtf8(out, kCp437[static_cast<uint8_t>(ch)]);
    return out;
}

std::string Cp437TextToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (const char ch : cp437) {
        const auto b = static_cast<uint8_t>(ch);
        // Only bytes below 0x20 are kept; 0x7F goes through the table and comes out as 0x2302,
        // whereas EncodeText leaves it alone.
        if (b < 0x20) {
            out += ch;
        } else {
            AppendUtf8(out, kCp437[b]);
        }
    }
    return out;
}

// All or nothing: the first character that fails discards what was converted so far. It reverses
// Cp437ToUtf8 except for 0x00, which is shown blank and comes back as 0x20.
std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> c = NextCodePoint(utf8, pos);
        if (!c) return std::nullopt;
        const std::optional<uint8_t> b = ByteOf(*c);
        if (!b) return std::nullopt;
        out += static_cast<char>(*b);
    }
    return out;
}

std::string Utf8ToCp437Lossy(std::string_view utf8, char replacement) {
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> c = NextCodePoint(utf8, pos);
        if (!c) {
            // A cut-off E2 82 therefore gives two replacements, while a valid three-byte character
            // without a code page form gives one.
            ++pos;  // a stray byte stands for one character
            out += replacement;
            continue;
        }
        const std::optional<uint8_t> b = ByteOf(*c);
        out += b ? static_cast<char>(*b) : replacement;
    }
    return out;
}

}  // namespace zeb::os
