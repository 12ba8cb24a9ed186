// shell_texts.cpp — formatting of the shell's parameter texts.
#include "shell/shell_texts.h"

namespace zeb {

// Pads file names and fills message patterns with ready-made texts, so %s and %d act alike. Names
// are right-aligned to 12 columns, "A.TXT" getting seven blanks in front, and longer ones stay
// whole.
std::string PaddedFileName(std::string_view name) {
    std::string text(name.size() < 12 ? 12 - name.size() : 0, ' ');
    text += name;
    return text;
}

std::string FormatFields(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        const bool left = j < pattern.size() && pattern[j] == '-';
        if (left) ++j;
        size_t width = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
            width = width * 10 + static_cast<size_t>(pattern[j++] - '0');
        if (j >= pattern.size() || (pattern[j] != 's' && pattern[j] != 'd')) {
            // i stops just before j, so the character that broke off the field is read afresh and
            // may itself start a field.
            out += pattern.substr(i, j - i);  // not a field: keep the text
            i = j - 1;
            continue;
        }
        // Missing arguments count as empty text; surplus ones are ignored.
        const std::string_view arg = next != args.end() ? *next++ : std::string_view{};
        // The width is a minimum and never cuts: "12" in %-5d gets three blanks behind it.
        const std::string pad(arg.size() < width ? width - arg.size() : 0, ' ');
        out += left ? std::string(arg) + pad : pad + std::string(arg);
        i = j;
    }
    return out;
}

}  // namespace zeb
