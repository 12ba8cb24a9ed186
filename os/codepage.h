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

}  // namespace zeb::os
