// headless_backend.cpp — screen in memory, keys from standard input or a queue, screen log.
#include "os/headless_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/input_end.h"
#include "os/posix/host.h"
#include "os/process.h"
#include "os/screen_model.h"

namespace zeb::os {

HeadlessBackend::HeadlessBackend(int inputFd, std::string logPath)
    : fd_(inputFd),
      ended_(inputFd < 0),
      logPath_(std::move(logPath)),
      lastTick_(std::chrono::steady_clock::now()) {}

void HeadlessBackend::Queue(std::string_view bytes) { decoder_.Feed(bytes); }

void HeadlessBackend::Present(const Cell (&)[kScreenRows][kScreenColumns], int, int, bool) {
    // The model itself is the headless screen.
}

std::optional<InputEvent> HeadlessBackend::NextEvent(int timeoutMs) {
    if (timeoutMs != 0) LogScreen(false);
    const auto start = std::chrono::steady_clock::now();
    auto spentMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    for (;;) {
        if (std::optional<InputEvent> event = Decode()) return event;
        if (ended_) {
            if (decoder_.Pending()) {  // nothing more can follow the held bytes
                decoder_.Advance(kEscTimeout);
                continue;
            }
            // Any wait for a key now would wait forever (a loop with timeouts as well).
            if (timeoutMs != 0) EndOfInput();
            return std::nullopt;
        }
        int wait =
            timeoutMs < 0 ? -1 : static_cast<int>(std::max<long long>(0, timeoutMs - spentMs()));
        if (decoder_.Pending() && (wait < 0 || wait > kEscTimeout)) wait = kEscTimeout;
        if (!ReadInput(wait) && timeoutMs >= 0 && spentMs() >= timeoutMs) return Decode();
    }
}

std::optional<InputEvent> HeadlessBackend::Decode() {
    if (fd_ >= 0) {  // a lone Esc is decided by the time that really passed
        const auto now = std::chrono::steady_clock::now();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick_).count();
        if (ms > 0) {
            decoder_.Advance(static_cast<int>(ms));
            lastTick_ = now;
        }
    }
    std::optional<InputEvent> event = decoder_.NextEvent();
    if (event) keySinceLog_ = true;
    return event;
}

bool HeadlessBackend::ReadInput(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0) return false;  // EINTR: the caller loops
    if (ready == 0) return false;
    char bytes[512];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    decoder_.Feed(std::string_view(bytes, static_cast<size_t>(n)));
    lastTick_ = std::chrono::steady_clock::now();
    return true;
}

void HeadlessBackend::LogScreen(bool always) {
    if (logPath_.empty()) return;
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) {
        text += ScreenRowText(row);
        text += '\n';
    }
    text.append(kScreenColumns, '=');
    text += '\n';
    // A loop that waits again without having read a key, on an unchanged screen, adds nothing.
    if (!always && !keySinceLog_ && text == lastLogged_) return;
    keySinceLog_ = false;
    lastLogged_ = text;
    const int fd = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    host::WriteAll(fd, text);
    ::close(fd);
}

void HeadlessBackend::Restore() {
    if (finished_) return;
    finished_ = true;
    LogScreen(true);
}

void HeadlessBackend::EndOfInput() {
    host::WriteAll(
        2, "ZEB: Eingabe zu Ende, Programm beendet (end of input while waiting for a key)\n");
    Exit(EndOfInputExitCode());
}

}  // namespace zeb::os
