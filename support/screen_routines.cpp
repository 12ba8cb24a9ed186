// screen_routines.cpp — cursor, key waits, status line, framed message windows.
#include "support/screen_routines.h"

#include <string>

#include "os/keyboard.h"
#include "os/screen.h"

namespace zeb {
namespace {

constexpr uint16_t kCursorHidden = 0x2000;  // bit 5 of the start line (high byte)

constexpr int kFrameLeft = 10, kFrameRight = 70, kFrameTop = 8, kFrameBottom = 12;
constexpr int kTextRow = 10;

std::string FrameRow(char left, char right) {
    std::string row(1, left);
    row.append(kFrameRight - kFrameLeft - 1, '\xCD');  // 59 times the double line
    row += right;
    return row;
}

}  // namespace

void DrawFramedWindow(int background, std::string_view text, int textColor) {
    os::Window(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom);
    os::TextBackground(background);
    os::ClrScr();
    os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    os::TextColor(os::kWhite);
    os::GotoXY(kFrameLeft, kFrameTop);
    os::Write(FrameRow('\xC9', '\xBB'));
    os::GotoXY(kFrameLeft, kFrameBottom);
    os::Write(FrameRow('\xC8', '\xBC'));
    for (int row = kFrameTop + 1; row < kFrameBottom; ++row) {
        os::GotoXY(kFrameLeft, row);
        os::Write("\xBA");
        os::GotoXY(kFrameRight, row);
        os::Write("\xBA");
    }
    // Long texts overwrite the frame; they are never cut.
    const int column = 40 - static_cast<int>(text.size()) / 2;
    os::TextColor(textColor);
    os::GotoXY(column < 1 ? 1 : column, kTextRow);
    os::Write(text);
}

void HideCursor() { os::SetCursorShape(os::GetCursorShape() | kCursorHidden); }

void ShowCursor() {
    os::SetCursorShape(static_cast<uint16_t>(os::GetCursorShape() & ~kCursorHidden));
}

char WaitKey() {
    if (os::KeyPressed()) {
        if (os::ReadKey() == 0) os::ReadKey();
    }
    const char code = os::ReadKey();
    if (code == 0) os::ReadKey();
    return code;
}

bool EscPressed() {
    if (!os::KeyPressed()) return false;
    const char code = os::ReadKey();
    if (code == 0) {
        os::ReadKey();
        return false;
    }
    return code == 27;
}

void ShowStatusLine(std::string_view text, int color) {
    os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    os::TextBackground(os::kBlack);
    os::TextColor(color);
    HideCursor();
    os::GotoXY(1, os::kScreenRows);
    os::Write(text);
    os::PresentScreen();  // callers go on working without reading keys
}

void MessageWindow(std::string_view text) {
    HideCursor();
    DrawFramedWindow(os::kLightGray, text, os::kRed);
    WaitKey();
}

void InfoWindow(std::string_view text) {
    DrawFramedWindow(os::kLightGray, text, os::kBlack);
    HideCursor();
    os::PresentScreen();  // shown before the work it announces
}

}  // namespace zeb
