// entry_progress.h — how the entry drivers report progress, write their file lines and poll
// Esc without knowing the screen: the engine and the self-extractor pass their progress window.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

class EntryProgress {
  public:
    virtual ~EntryProgress() = default;
    // After each block: bytes done of the whole command grew by the block's raw size; shows
    // bytes done and the bar (capped at 41 cells).
    virtual void BlockDone(uint32_t rawBytes) = 0;
    // An entry is finished: files done += 1 and shown.
    virtual void EntryDone() = 0;
    // Whether Esc was pressed (polls the keyboard).
    virtual bool EscPressed() = 0;
    // Text output in the working window (the file lines): end the line, write text, move the
    // cursor to a column of the current line.
    virtual void NewLine() = 0;
    virtual void WriteText(std::string_view cp437) = 0;
    virtual void MoveToColumn(int column) = 0;
};

}  // namespace zeb
