// codepage.h — code page 437 to Unicode (UTF-8) and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::os {

// The Unicode code point shown for a code page 437 byte (0x00-0x1F as the PC's glyphs).
char32_t Cp437ToUnicode(uint8_t byte);
std::string Cp437ToUtf8(std::string_view cp437);
// For text streams (standard output, printer): bytes below 0x20 stay control characters.
std::string Cp437TextToUtf8(std::string_view cp437);
// None when a character has no code page 437 form or the text is not valid UTF-8.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);
// Never fails: a character without a code page 437 form, or a stray byte, becomes replacement.
std::string Utf8ToCp437Lossy(std::string_view utf8, char replacement);

// Text files of the host. A file that is valid UTF-8 is shown and edited through code page 437
// and written back as UTF-8; any other file is taken byte for byte as code page 437. Bytes
// 0x00-0x7F mean the same in both. A character whose only code page 437 form is one of the PC's
// glyphs for 0x01-0x1F and 0x7F counts as one that code page 437 cannot hold: in a text those
// bytes are control characters.
enum class TextEncoding : uint8_t {
    Cp437,      // not valid UTF-8: the bytes as they are
    Utf8,       // valid UTF-8, every character in code page 437
    Utf8Lossy,  // valid UTF-8 with characters code page 437 cannot hold: shown as '?'
};

// Finds the encoding of a text given in pieces; a character may be split between two pieces.
class TextClassifier {
  public:
    void Add(std::string_view piece);
    TextEncoding Result() const;  // after the last piece

  private:
    std::string pending_;  // the start of a character the next piece completes
    bool invalid_ = false, lossy_ = false;
};

// Turns the pieces of a text of a known encoding into code page 437; a character split
// between two pieces comes with the piece that completes it.
class TextDecoder {
  public:
    explicit TextDecoder(TextEncoding encoding) : encoding_(encoding) {}
    std::string Decode(std::string_view piece);

  private:
    TextEncoding encoding_;
    std::string pending_;
};

// A whole text: its encoding and its code page 437 form.
struct DecodedText {
    TextEncoding encoding = TextEncoding::Cp437;
    std::string cp437;
};
DecodedText DecodeText(std::string_view bytes);
// The bytes to write for code page 437 text that was read in that encoding.
std::string EncodeText(std::string_view cp437, TextEncoding encoding);

}  // namespace zeb::os
