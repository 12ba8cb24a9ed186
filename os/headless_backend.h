// headless_backend.h — the screen backend without a terminal: screen in memory, keys from a
// file descriptor (standard input) or from a queue, optional screen log.
#pragma once

#include <chrono>
#include <string>

#include "os/screen_backend.h"

namespace zeb::os {

class HeadlessBackend : public ScreenBackend {
  public:
    // inputFd -1: keys come only from Queue. logPath: host file the screen is appended to at
    // every key wait and at the end; empty for none.
    HeadlessBackend(int inputFd, std::string logPath);
    void Queue(std::string_view bytes);  // terminal bytes, decoded like real input

    void Present(const Cell (&cells)[kScreenRows][kScreenColumns], int cursorColumn, int cursorRow,
                 bool cursorVisible) override;
    std::optional<InputEvent> NextEvent(int timeoutMs) override;
    void Bell() override {}
    void Restore() override;  // the final screen log entry

  private:
    std::optional<InputEvent> Decode();
    bool ReadInput(int timeoutMs);  // false when nothing arrived
    void LogScreen(bool always);
    [[noreturn]] void EndOfInput();

    KeyDecoder decoder_;
    int fd_;
    bool ended_;
    std::string logPath_;
    std::string lastLogged_;
    bool keySinceLog_ = true;
    bool finished_ = false;
    std::chrono::steady_clock::time_point lastTick_;
};

}  // namespace zeb::os
