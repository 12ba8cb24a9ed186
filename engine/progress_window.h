// progress_window.h — the engine's full-screen progress layout: working window, totals,
// counters, the 41-cell bar and the key-help line. Shared by the engine and the self-extractor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/entry_progress.h"

namespace zeb {

inline constexpr int kBarCells = 41;
inline constexpr int kBarColumn = 20, kBarRow = 21;
inline constexpr int kFilesDoneColumn = 69, kFilesDoneRow = 20;
inline constexpr int kBytesDoneColumn = 69, kBytesDoneRow = 21;
// The working window: columns 2-79, rows 3-18, white on blue.
inline constexpr int kWorkLeft = 2, kWorkTop = 3, kWorkRight = 79, kWorkBottom = 18;

// "Methode: Normal Komp." and the others, by method number 0-4; empty outside.
std::string_view MethodText(int method);

// Cells of the bar: trunc(bytesDone * 41 / total), the product taken as a signed 32-bit number
// (it wraps as it did) and the division in floating point; the result is kept within 0-41.
// A total of 0 or less shows the whole bar.
int BarCells(int32_t bytesDone, int32_t selectedBytes);

class ProgressWindow : public EntryProgress {
  public:
    // Values shown; set before Draw.
    int32_t selectedFiles = 0;
    int32_t selectedBytes = 0;
    int method = 3;
    std::string command;  // "test..." and "extr..." show no method text
    // Counters; they only grow during a command.
    int32_t filesDone = 0;
    int32_t bytesDone = 0;

    // Draws the whole screen and leaves the working window selected, cursor at its top left.
    void Draw();
    // A command's title on row 2 over the frame, white on blue.
    void WriteTitle(int column, std::string_view title);

    void ShowFilesDone();
    void ShowBytesDone();
    void ShowBar();      // BarCells of the counters
    void ShowFullBar();  // all 41 cells regardless of the counters
    // A file counted without being processed: files done + 1, bytes done + size; bytes done
    // and the bar are shown (files done is shown only for entries the drivers finish).
    void CountFile(uint32_t size);
    // Columns 2-79, rows 3-18, white on blue, cursor where the working window's output stood.
    void RestoreWorkingWindow();

    // EntryProgress for the entry drivers.
    void BlockDone(uint32_t rawBytes) override;
    void EntryDone() override;
    bool EscPressed() override;
    void NewLine() override;
    void WriteText(std::string_view cp437) override;
    void MoveToColumn(int column) override;

  private:
    // Saves the working window's cursor, selects the whole screen in white on cyan.
    void BeginUpdate();
    int cursorColumn_ = 1, cursorRow_ = 1;  // inside the working window
};

}  // namespace zeb
