// message_box.cpp — message boxes.
#include "shell/tui/message_box.h"

#include <memory>

#include "shell/tui/application.h"
#include "shell/tui/dialog.h"
#include "shell/tui/static_text.h"

namespace zeb::tui {

namespace {

std::string_view titleOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information: return kInformationTitle;
    case MessageKind::Error: return kErrorTitle;
    case MessageKind::Confirmation:
    case MessageKind::Question:
        return kConfirmationTitle;
    }
    return kInformationTitle;
}

}  // namespace

Command messageBoxRect(Rect bounds, std::string_view text, MessageKind kind) {
    Application* app = application();
    if (app == nullptr) return cmCancel;
    auto dialog = std::make_unique<Dialog>(bounds, std::string(titleOf(kind)));
    const int w = bounds.width(), h = bounds.height();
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
    int x = (w - total) / 2;
    for (int i = 0; i < n; ++i) {
        dialog->insert(std::make_unique<Button>(Rect{x, h - 3, x + kButtonWidth, h - 1},
                                                std::string(buttons[i].text), buttons[i].command,
                                                i == 0));
        x += kButtonWidth + kGap;
    }
    return executeDialog(std::move(dialog));
}

Command messageBox(std::string_view text, MessageKind kind) {
    const int x = (80 - kMessageBoxWidth) / 2;
    const int y = (kDesktopRows - kMessageBoxHeight) / 2;
    return messageBoxRect({x, y, x + kMessageBoxWidth, y + kMessageBoxHeight}, text, kind);
}

Command messageBox(MessageKind kind, std::string_view format,
                   std::initializer_list<FormatArg> args) {
    return messageBox(formatText(format, args), kind);
}

}  // namespace zeb::tui
