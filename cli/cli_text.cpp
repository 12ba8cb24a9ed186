// cli_text.cpp — safe terminal text, JSON strings, comment conversion, sizes.
#include "cli/cli_text.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "os/codepage.h"

namespace zeb::cli {

std::string Printable(std::string_view cp437) {
    std::string safe(cp437);
    for (char& c : safe) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes;
        // the cast keeps the upper half of the code page.
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return os::Cp437ToUtf8(safe);
}

namespace {

// Length of the UTF-8 sequence at text[i] and its code point; 0 when it is not valid UTF-8.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    size_t length = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // The lead byte gives the length and the top bits, each later byte six more. E2 82 AC: 2, then
    // 0x82, then 0x20AC.
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to length - 1 bytes further. A sequence cut off by
    // the end of the text counts as invalid.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by the length: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach, and is refused.
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::string PrintableHost(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(utf8, i, cp);
        if (length == 0) {
            out += '?';
            // One byte only, whatever length the lead byte promised, so good text behind a bad
            // byte survives: E2 followed by "A" gives "?A".
            ++i;
            continue;
        }
        if (IsControl(cp)) {
            out += '?';
        } else {
            out.append(utf8.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(utf8, i, cp);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (IsControl(cp)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
            out += escape;
        } else {
            out.append(utf8.substr(i, length));
        }
        i += length;
    }
    out += '"';
    return out;
}

HostComment CommentFromHost(std::string_view bytes) {
    const os::DecodedText decoded = os::DecodeText(bytes);
    const std::string& text = decoded.cp437;
    HostComment comment;
    comment.replaced = decoded.encoding == os::TextEncoding::Utf8Lossy;
    comment.cp437.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // The test for i == 0 guards the look back. "a\nb" gains a carriage return, while "a\r\nb"
        // passes unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) comment.cp437 += '\r';
        comment.cp437 += text[i];
    }
    return comment;
}

std::string CommentToHost(std::string_view cp437) {
    std::string plain;
    plain.reserve(cp437.size());
    for (size_t i = 0; i < cp437.size(); ++i) {
        const auto b = static_cast<uint8_t>(cp437[i]);
        // Just the carriage return directly before a line feed is dropped; a lone one falls
        // through and becomes '?'. "A\r\r\nB" gives "A?\nB".
        if (b == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
        if (b == '\n' || b == '\t') {
            plain += static_cast<char>(b);
        } else if (b < 0x20 || b == 0x7F) {
            plain += '?';
        } else {
            plain += static_cast<char>(b);
        }
    }
    return os::Cp437TextToUtf8(plain);
}

bool ParseSize(std::string_view text, uint32_t& bytes) {
    uint64_t value = 0;
    // Reading into an unsigned type takes neither a sign nor leading blanks, so "-1" fails here,
    // as does a number beyond 64 bits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return false;
    std::string_view unit(end, static_cast<size_t>(text.data() + text.size() - end));
    uint64_t scale = 1;
    if (!unit.empty() && (unit[0] == 'k' || unit[0] == 'K')) {
        scale = 1024;
        unit.remove_prefix(1);
    } else if (!unit.empty() && (unit[0] == 'm' || unit[0] == 'M')) {
        scale = 1024 * 1024;
        unit.remove_prefix(1);
    }
    if (unit == "b" || unit == "B") unit.remove_prefix(1);
    if (!unit.empty()) return false;
    // Dividing the limit avoids an overflow in the product: with k it is 4194303, so "4194303k"
    // passes and "4194304k", exactly 4 GiB, does not. Zero passes. On failure bytes keeps its old
    // value.
    if (value > 0xFFFFFFFFull / scale) return false;
    bytes = static_cast<uint32_t>(value * scale);
    return true;
}

std::string HexBytes(const uint8_t* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // High half first, so 0x3F gives "3F" and the result has two digits for each byte.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

}  // namespace zeb::cli
