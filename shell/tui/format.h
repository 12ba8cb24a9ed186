// format.h — the format routine: a pattern filled from an ordered list of arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zeb::tui {

// A string or a signed number for "%s" and "%d".
struct FormatArg {
    FormatArg(std::string_view value) : text(value), isNumber(false) {}
    FormatArg(const std::string& value) : text(value), isNumber(false) {}
    FormatArg(const char* value) : text(value), isNumber(false) {}
    FormatArg(long long value) : number(value), isNumber(true) {}
    FormatArg(long value) : number(value), isNumber(true) {}
    FormatArg(int value) : number(value), isNumber(true) {}
    FormatArg(unsigned value) : number(value), isNumber(true) {}
    FormatArg(unsigned long value) : number(static_cast<long long>(value)), isNumber(true) {}
    FormatArg(uint16_t value) : number(value), isNumber(true) {}
    FormatArg(int16_t value) : number(value), isNumber(true) {}
    std::string text;
    long long number = 0;
    bool isNumber;
};

// "%s" takes a string, "%d" a number; each with an optional "-" (left alignment) and a field
// width ("%-12s", "%5d", "%-9d"). Text longer than the width is not cut. "%%" is a percent
// sign. A missing argument gives nothing; a number for "%s" is written as digits, a string
// for "%d" as it is.
std::string FormatText(std::string_view pattern, std::span<const FormatArg> args);
inline std::string FormatText(std::string_view pattern, std::initializer_list<FormatArg> args) {
    return FormatText(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace zeb::tui
