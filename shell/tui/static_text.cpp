// static_text.cpp — wrapped static texts and parameter texts.
#include "shell/tui/static_text.h"

namespace zeb::tui {

// Breaks text into lines and paints it. WrapText splits at line ends and then wraps each paragraph
// at blanks; a width of zero or less yields no lines. A leading byte 3 marks a paragraph as
// centred: WrapText repeats it on each piece, and StaticText::Draw strips it and centres the line.
// ParamText fetches its arguments at every draw and paints the result unwrapped.
std::vector<std::string> WrapText(std::string_view text, int width) {
    std::vector<std::string> out;
    if (width <= 0) return out;
    const size_t w = static_cast<size_t>(width);
    size_t pos = 0;
    // The <= lets empty text give one empty line, and "a\n" give "a" and an empty line.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        std::string prefix;
        if (!line.empty() && line[0] == '\x03') {
            prefix = "\x03";
            // The mark is removed before measuring, so it takes none of the width.
            line.remove_prefix(1);
        }
        bool first = true;
        do {
            if (!first)  // a continued line starts after the blanks it was broken at
                while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
            // Blanks left over at the end of a paragraph do not produce an extra empty line.
            if (!first && line.empty()) break;
            size_t take = line.size();
            if (take > w) {
                // The search includes position w, so a word ending exactly at the width still
                // fits: "abcd ef" at width 4 breaks into "abcd" and "ef". A word longer than the
                // width is cut at w.
                size_t cut = line.rfind(' ', w);
                take = (cut == std::string_view::npos || cut == 0) ? w : cut;
                // Keep a line of leading blanks whole when no word fits behind them.
                if (line.find_first_not_of(' ') >= take) take = w;
            }
            out.push_back(prefix + std::string(line.substr(0, take)));
            line.remove_prefix(take);
            first = false;
        } while (!line.empty());
        if (end >= text.size()) break;
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return out;
}

StaticText::StaticText(Rect bounds, std::string content) : View(bounds), text(std::move(content)) {}

void StaticText::Draw(Canvas& canvas) {
    const uint8_t attr = Colour(Role::Text);
    canvas.fill(0, 0, Width(), Height(), ' ', attr);
    const std::vector<std::string> lines = WrapText(text, Width());
    for (int y = 0; y < Height() && y < static_cast<int>(lines.size()); ++y) {
        std::string_view line = lines[y];
        int x = 0;
        if (!line.empty() && line[0] == '\x03') {
            line.remove_prefix(1);
            // A line of 7 in a width of 20 starts at column 6.
            x = (Width() - static_cast<int>(line.size())) / 2;
            if (x < 0) x = 0;
        }
        canvas.Text(x, y, line, attr, Width() - x);
    }
}

ParamText::ParamText(Rect bounds, std::string pattern,
                     std::function<std::vector<FormatArg>()> arguments)
    : View(bounds), format(std::move(pattern)), values(std::move(arguments)) {}

std::string ParamText::CurrentText() const {
    if (!values) return FormatText(format, std::span<const FormatArg>{});
    const std::vector<FormatArg> args = values();
    return FormatText(format, args);
}

void ParamText::Draw(Canvas& canvas) {
    const uint8_t attr = Colour(Role::Text);
    canvas.fill(0, 0, Width(), Height(), ' ', attr);
    canvas.Text(0, 0, CurrentText(), attr, Width());
}

}  // namespace zeb::tui
