// cli_text.h — text at the edge of the command line: archive text made safe for a terminal,
// host names made printable, JSON strings, comments between DOS and host text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zeb::cli {

// Archive text (code page 437) as UTF-8 for a terminal: control bytes become '?', so no byte
// of an archive can move the cursor, ring the bell or start an escape sequence.
std::string Printable(std::string_view cp437);
// A host name (UTF-8, maybe invalid) for a terminal: control characters (C0, DEL and C1) and
// bytes that are not UTF-8 become '?'.
std::string PrintableHost(std::string_view utf8);

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(std::string_view utf8);

// A comment from a host text file: UTF-8 becomes code page 437 (text that is not UTF-8 is
// taken as code page 437 already), and a line feed without its carriage return gets one. A
// character of UTF-8 text that code page 437 cannot hold becomes '?'.
struct HostComment {
    std::string cp437;
    bool replaced = false;  // some characters became '?'
};
HostComment CommentFromHost(std::string_view bytes);
inline constexpr std::string_view kCommentReplaced =
    "warning: the comment holds characters code page 437 cannot hold; each became '?'";
// An archive comment for the terminal or a file: CR LF becomes LF, other control bytes but
// tab and line feed become '?', code page 437 becomes UTF-8.
std::string CommentToHost(std::string_view cp437);

// "1440k" -> 1474560, "10m" -> 10485760, "65536" -> 65536 (k and m are powers of 1024; upper or
// lower case; an optional trailing b or B). None for anything else or a value above 4 GiB - 1.
bool ParseSize(std::string_view text, uint32_t& bytes);

// The check value as 8 hex digits, S0 first.
std::string HexBytes(const uint8_t* bytes, size_t count);

}  // namespace zeb::cli
