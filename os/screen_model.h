// screen_model.h — what the backends, the keyboard and the test helpers see of the screen model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/screen.h"
#include "os/screen_backend.h"

namespace zeb::os {

// The PC's colour text cursor (lines 6 to 7 of the character cell), and the bit of the start
// line byte that hides it.
inline constexpr uint16_t kDefaultCursorShape = 0x0607;
inline constexpr uint16_t kCursorHiddenBit = 0x2000;

// Presents unless the last present was very recent (key polls call this).
void PresentScreenForPoll();

// Appends the UTF-8 form of a code page 437 cell character (0x00 and 0xFF as a blank).
void AppendCellUtf8(std::string& out, uint8_t ch);

// Blank screen, whole-screen window, light grey on black, default cursor (for test helpers).
void ResetScreenModel();

const Cell (&ScreenCells())[kScreenRows][kScreenColumns];

// Forgets a peeked key and a pending second code (for test helpers).
void ResetKeyboardState();

// Puts a backend in place and hands back the previous one (null when there was none).
std::unique_ptr<ScreenBackend> ExchangeScreenBackend(std::unique_ptr<ScreenBackend> backend);

}  // namespace zeb::os
