// screen_routines.h — cursor, key waits, the status line and the framed message windows shared
// by engine, shell and self-extractor.
#pragma once

#include <string_view>

namespace zeb {

// Hide or show the text cursor through bit 5 of the cursor's start line; the rest of the shape
// stays as it was.
void HideCursor();
void ShowCursor();

// Discards a key that is already waiting, then waits for a key and returns its first code (0
// for an extended key, whose second code is read and dropped).
char WaitKey();

// Reads a waiting key (both codes of an extended key) and says whether it was Esc; false at
// once when no key is waiting.
bool EscPressed();

// Writes text (code page 437) at column 1 of row 25 on black in the given colour, with the
// output window set to the whole screen and the cursor hidden. No line end. Shown at once.
void ShowStatusLine(std::string_view text, int color);

// The framed window on rows 8 to 12: light grey, white double frame, the text centred on
// row 10. MessageWindow writes it in red and waits for a key (WaitKey); InfoWindow writes it
// in black, hides the cursor, shows the screen at once and returns. Both leave the output
// window as the whole screen.
void MessageWindow(std::string_view text);
void InfoWindow(std::string_view text);

// The window of both: columns 10 to 70 of rows 8 to 12 cleared in the background, a white
// double frame, the text from column 40 - length / 2 of row 10. A text wider than the frame
// widens it to one column beyond either end; one wider than 78 columns is broken at blanks
// into lines of at most 78, each centred the same way, from row 10 - (lines - 1) / 2, the
// frame growing downwards and upwards to hold them. The output window is left as the whole
// screen.
void DrawFramedWindow(int background, std::string_view text, int textColor);

// The frame DrawFramedWindow draws for a text (1-based, inclusive) and the row of its first
// line.
struct FramedWindowBounds {
    int left, top, right, bottom;
    int firstRow;
    bool operator==(const FramedWindowBounds&) const = default;
};
FramedWindowBounds FramedWindowFor(std::string_view text);

}  // namespace zeb
