// text_viewer.h — a scrolling read-only view of text lines, and its window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/codepage.h"
#include "shell/tui/window.h"

namespace zeb::tui {

constexpr size_t kMaxViewerLine = 255;

// How a text file is read, and what reading it found.
struct TextRead {
    // A file of the host: UTF-8 is shown through code page 437 (os/codepage.h). Otherwise the
    // bytes are shown as they are (the comment file holds archive bytes).
    bool hostText = false;
    size_t longest = 0;  // the longest line
    uint32_t size = 0;   // bytes in the file
    // Where a Ctrl+Z ended the text while more bytes followed it (a Ctrl+Z as the last byte is
    // the usual end of a DOS text); 0xFFFFFFFF when none did.
    uint32_t stoppedAt = 0xFFFFFFFF;
    os::TextEncoding encoding = os::TextEncoding::Cp437;
    bool StoppedEarly() const { return stoppedAt != 0xFFFFFFFF; }
};

// Reads a text file (DOS path) into lines: CR LF, LF and CR end a line, Ctrl+Z ends the text,
// each line is cut to 255 characters, tabs become blanks to the next multiple of 8. Returns a
// DOS error number (0 = read).
int ReadTextLines(std::string_view path, std::vector<std::string>& lines, TextRead* read = nullptr);

// Shows lines from the scroll position; rows past the last line are blank. Arrows, PgUp/PgDn,
// Home/End (column), Ctrl+Home/Ctrl+End (first/last line), Ctrl+PgUp/PgDn, and the scroll bars.
class TextView : public View {
  public:
    TextView(Rect bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar);

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;

    void SetLines(std::vector<std::string> lines);
    const std::vector<std::string>& Lines() const { return lines_; }
    void ScrollTo(int column, int row);
    int TopLine() const { return top_; }
    int LeftColumn() const { return left_; }
    int WidthLimit() const { return limitX_; }  // the longest line
    int HeightLimit() const { return static_cast<int>(lines_.size()); }

  private:
    void UpdateScrollBars();
    std::vector<std::string> lines_;
    ScrollBar* hBar_;
    ScrollBar* vBar_;
    int top_ = 0, left_ = 0, limitX_ = 0;
};

// A window over the given bounds (usually the whole desktop) holding a TextView with a
// horizontal and a vertical scroll bar on its frame.
class TextViewerWindow : public Window {
  public:
    TextViewerWindow(Rect bounds, std::string title, std::vector<std::string> lines);
    TextView& view() { return *view_; }

  private:
    TextView* view_;
};

}  // namespace zeb::tui
