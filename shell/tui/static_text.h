// static_text.h — fixed texts and parameter texts (a line formatted at every redraw).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/tui/format.h"
#include "shell/tui/view.h"

namespace zeb::tui {

// Text wrapped at word boundaries to the view's width. "\n", "\r" and "\r\n" break lines; a
// line that begins with "\x03" is centred. Leading blanks of a line are kept.
class StaticText : public View {
  public:
    StaticText(Rect bounds, std::string text);
    void Draw(Canvas& canvas) override;

    std::string text;
};

// Wraps text into lines of at most width cells (the rules of StaticText; "\x03" kept).
std::vector<std::string> WrapText(std::string_view text, int width);

// One line drawn from a format and values that are fetched at every redraw.
class ParamText : public View {
  public:
    ParamText(Rect bounds, std::string format, std::function<std::vector<FormatArg>()> values);
    void Draw(Canvas& canvas) override;
    std::string CurrentText() const;

    std::string format;
    std::function<std::vector<FormatArg>()> values;
};

}  // namespace zeb::tui
