// format.h — the message format routine: "%s" and "%d" with optional "-" and a field width.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zeb {

// A file named in a message: its name and extension (code page 437), shown preceded by
// blanks to a length of 12 ("%-12s" then adds nothing).
struct FileNameArg {
    std::string_view nameAndExtension;
};

// One argument of Format: a text, a signed number, or a file name.
class FormatArg {
  public:
    FormatArg(std::string_view text) : text_(text) {}
    FormatArg(const char* text) : text_(text) {}
    FormatArg(const std::string& text) : text_(text) {}
    FormatArg(FileNameArg file);
    template <std::integral T>
    FormatArg(T number) : isNumber_(true), number_(static_cast<int64_t>(number)) {}

    // The argument's text for "%s" and for "%d" (a number as text, a text as itself).
    std::string Text() const;
    bool IsNumber() const { return isNumber_; }
    int64_t Number() const { return number_; }

  private:
    std::string text_;
    bool isNumber_ = false;
    int64_t number_ = 0;
};

// Fills the pattern from the arguments in order: "%s" a text, "%d" a signed number, each
// with an optional "-" (left alignment, else right) and a field width that pads with blanks
// and never cuts; "%%" is a percent sign. A missing argument counts as empty (0 for "%d"); an
// unknown conversion is copied as it stands.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args = {});

}  // namespace zeb
