// format.cpp — the format routine.
#include "shell/tui/format.h"

#include <string>

namespace zeb::tui {

// Copies the pattern in one pass, replacing each conversion with the next argument in order; "%%"
// and anything that is no conversion use up no argument.
std::string FormatText(std::string_view pattern, std::span<const FormatArg> args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        size_t j = i + 1;
        if (pattern[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        bool left = false;
        if (pattern[j] == '-') {
            left = true;
            ++j;
        }
        size_t width = 0;
        // Stops adding digits once the width reaches 1000, so it never exceeds 9999.
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 1000)
            width = width * 10 + static_cast<size_t>(pattern[j++] - '0');
        if (j >= pattern.size() || (pattern[j] != 's' && pattern[j] != 'd')) {
            // For "%5x" this copies "%5"; the loop then goes on at the x, so a percent sign there
            // can still start a conversion.
            out.append(pattern.substr(i, j - i));  // not a conversion: copied as it stands
            i = j - 1;
            continue;
        }
        std::string value;
        if (next < args.size()) {
            const FormatArg& a = args[next];
            value = a.isNumber ? std::to_string(a.number) : a.text;
        }
        ++next;
        // Padding also applies to a missing argument: "%5s" without one gives five spaces.
        if (value.size() < width) {
            const std::string pad(width - value.size(), ' ');
            value = left ? value + pad : pad + value;
        }
        out += value;
        i = j;
    }
    return out;
}

}  // namespace zeb::tui
