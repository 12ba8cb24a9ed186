// message_box.cpp — message boxes.
#include "shell/tui/message_box.h"

#include <algorithm>
#include <memory>

#include "shell/tui/application.h"
#include "shell/tui/dialog.h"
#include "shell/tui/static_text.h"

namespace zeb::tui {

namespace {

// Builds and runs a modal box with wrapped text and a row of buttons. Both MessageBox overloads
// end in MessageBoxRect, one by formatting the text first and the other by centring a box of
// standard size. MessageBoxRect lets MessageBoxBounds enlarge the box where the text needs it,
// fills a Dialog and returns the command ExecuteDialog gives. Without an application nothing is
// shown and the answer is cmCancel.
std::string_view TitleOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return kInformationTitle;
        case MessageKind::Error:
            return kErrorTitle;
        case MessageKind::Confirmation:
        case MessageKind::Question:
            return kConfirmationTitle;
    }
    return kInformationTitle;
}

// Columns and rows of a box that are not its text: the frame and a blank column on either
// side; the title row, a blank row, the buttons and the bottom frame.
constexpr int kTextMarginColumns = 5, kTextMarginRows = 5;
constexpr int kDesktopColumns = 80;

int WidestWord(std::string_view text) {
    int widest = 0, run = 0;
    for (const char c : text) {
        run = (c == ' ' || c == '\r' || c == '\n') ? 0 : run + 1;
        widest = std::max(widest, run);
    }
    return widest;
}

// Puts half the growth before the origin, then keeps the box in the room: origin 20, grown by 10
// to size 50 in a room of 80, gives 15. The inner max keeps the clamp's upper bound from going
// negative.
int GrownOrigin(int origin, int grownBy, int size, int room) {
    return std::clamp(origin - grownBy / 2, 0, std::max(0, room - size));
}

}  // namespace

Rect MessageBoxBounds(Rect bounds, std::string_view text) {
    int w = bounds.Width(), h = bounds.Height();
    w = std::max(w, std::min(kDesktopColumns, WidestWord(text) + kTextMarginColumns));
    // Captures w by reference, so each call wraps again at the current width. Twelve lines in a
    // box of 9 rows need h to reach 17, if the desktop has that many rows.
    const auto rowsNeeded = [&] {
        return static_cast<int>(WrapText(text, w - kTextMarginColumns).size());
    };
    while (rowsNeeded() > h - kTextMarginRows && h < kDesktopRows) ++h;
    while (rowsNeeded() > h - kTextMarginRows && w < kDesktopColumns) ++w;
    // Bounds that already suffice are returned as given, without being moved onto the desktop.
    if (w == bounds.Width() && h == bounds.Height()) return bounds;
    const int x = GrownOrigin(bounds.ax, w - bounds.Width(), w, kDesktopColumns);
    const int y = GrownOrigin(bounds.ay, h - bounds.Height(), h, kDesktopRows);
    return {x, y, x + w, y + h};
}

Command MessageBoxRect(Rect bounds, std::string_view text, MessageKind kind) {
    Application* app = application();
    if (app == nullptr) return cmCancel;
    bounds = MessageBoxBounds(bounds, text);
    auto dialog = std::make_unique<Dialog>(bounds, std::string(TitleOf(kind)));
    const int w = bounds.Width(), h = bounds.Height();
    // This area is w-5 by h-5, which must match the text margins above; otherwise the text would
    // wrap differently from how it was measured.
    dialog->insert(std::make_unique<StaticText>(Rect{3, 2, w - 2, h - 3}, std::string(text)));
    struct ButtonSpec {
        std::string_view text;
        Command command;
    };
    std::vector<ButtonSpec> buttons;
    if (kind == MessageKind::Confirmation) {
        buttons = {{kYesText, cmYes}, {kNoText, cmNo}};
    } else if (kind == MessageKind::Question) {
        buttons = {{kYesText, cmYes}, {kNoText, cmNo}, {kCancelText, cmCancel}};
    } else {
        buttons = {{kOkText, cmOK}};
    }
    constexpr int kButtonWidth = 10, kGap = 2;
    const int n = static_cast<int>(buttons.size());
    const int total = n * kButtonWidth + (n - 1) * kGap;
    // Centres the row of buttons: in a box 40 wide, two buttons take 22 columns and start at 9,
    // three take 34 and start at 3.
    int x = (w - total) / 2;
    for (int i = 0; i < n; ++i) {
        dialog->insert(std::make_unique<Button>(Rect{x, h - 3, x + kButtonWidth, h - 1},
                                                std::string(buttons[i].text), buttons[i].command,
                                                i == 0));
        x += kButtonWidth + kGap;
    }
    return ExecuteDialog(std::move(dialog));
}

Command MessageBox(std::string_view text, MessageKind kind) {
    const int x = (80 - kMessageBoxWidth) / 2;
    const int y = (kDesktopRows - kMessageBoxHeight) / 2;
    return MessageBoxRect({x, y, x + kMessageBoxWidth, y + kMessageBoxHeight}, text, kind);
}

Command MessageBox(MessageKind kind, std::string_view format,
                   std::initializer_list<FormatArg> args) {
    return MessageBox(FormatText(format, args), kind);
}

}  // namespace zeb::tui
