// format.cpp — the message format routine.
#include "support/format.h"

namespace zeb {

// Builds message texts by walking the pattern once, copying plain characters and putting the next
// argument's text in place of each conversion. A file name gets its blanks here, before Format
// sees it: "A.TXT" receives seven, so a later "%-12s" adds nothing, and longer names stay whole.
FormatArg::FormatArg(FileNameArg file) : text_(file.nameAndExtension) {
    constexpr size_t kFileNameWidth = 12;
    if (text_.size() < kFileNameWidth) text_.insert(0, kFileNameWidth - text_.size(), ' ');
}

std::string FormatArg::Text() const { return isNumber_ ? std::to_string(number_) : text_; }

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    const FormatArg* next = args.begin();
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        size_t j = i + 1;
        const bool left = j < pattern.size() && pattern[j] == '-';
        if (left) ++j;
        size_t width = 0;
        // The limit keeps the width from overflowing: 999 may still take a digit and become 9999,
        // then the loop stops.
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 1000)
            width = width * 10 + static_cast<size_t>(pattern[j++] - '0');
        if (j >= pattern.size() || (pattern[j] != 's' && pattern[j] != 'd')) {
            // The character at j is left for the next round, so in "%x" the x follows as plain
            // text and a '%' there can start a conversion.
            out.append(pattern.substr(i, j - i));  // not a conversion
            i = j;
            continue;
        }
        std::string text;
        if (next != args.end()) {
            text = next->Text();
            ++next;
        } else if (pattern[j] == 'd') {
            text = "0";
        }
        if (text.size() < width) {
            if (left)
                text.append(width - text.size(), ' ');
            else
                text.insert(0, width - text.size(), ' ');
        }
        out += text;
        i = j + 1;
    }
    return out;
}

}  // namespace zeb
