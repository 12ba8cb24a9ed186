// screen.h — the 80x25 text screen model with its DOS-style output window, cursor and colours.
//
// All drawing goes into the model; the backend (terminal or headless) shows it. Coordinates are
// 1-based; window coordinates are relative to the current output window, as in DOS CRT units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zeb::os {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// Colour numbers; a foreground above 15 means colour & 15, blinking.
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kBrown = 6, kLightGray = 7, kDarkGray = 8, kLightBlue = 9, kLightGreen = 10,
                     kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
                     kBlink = 128;

struct Cell {
    uint8_t ch = ' ';     // code page 437
    uint8_t attr = 0x07;  // PC attribute: bits 0-3 foreground, 4-6 background, 7 blink
    bool operator==(const Cell&) const = default;
};

// Output window and text colour (DOS CRT style).
void Window(int x1, int y1, int x2, int y2);
void TextColor(int color);       // 0-15, +128 or >15 blink
void TextBackground(int color);  // 0-7
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
void GotoXY(int x, int y);  // inside the window
int WhereX();
int WhereY();
void ClrScr();  // clears the window in the text attribute, cursor to 1,1
void ClrEol();
// Writes code page 437 text at the cursor: wraps at the window's right edge, CR and LF move
// the cursor, scrolls the window at its bottom. Bell (7) sounds.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// Direct cell access on the whole screen, ignoring the window.
void PutCell(int column, int row, Cell cell);
Cell GetCell(int column, int row);
void PutText(int column, int row, std::string_view text, uint8_t attr);  // clipped at col 80

// Cursor shape as the video BIOS holds it: start line in the high byte (bit 5 set hides the
// cursor), end line in the low byte. The hardware cursor follows WhereX/WhereY of the window
// unless moved with SetCursorPosition (absolute, used by the shell's framework).
uint16_t GetCursorShape();
void SetCursorShape(uint16_t shape);
void SetCursorPosition(int column, int row);
bool CursorVisible();

// Shows the model on the backend now (the terminal redraws changed cells). Key waits and
// key polls present by themselves.
void PresentScreen();

// The screen rows as UTF-8 text (for screen logs and tests).
std::string ScreenRowText(int row);

}  // namespace zeb::os
