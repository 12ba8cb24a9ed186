// critical_error.cpp — the application's critical-error handler.
#include "shell/tui/critical_error.h"

#include <algorithm>
#include <array>

#include "os/devices.h"
#include "os/dos.h"
#include "os/keyboard.h"
#include "os/screen.h"
#include "shell/tui/application.h"

namespace zeb::tui {

namespace {

// Asks the user to retry or fail after a critical device error, on the last screen row over a
// dimmed copy of the screen. Installing stores the texts and registers a handler that passes the
// error code to the question. The question saves the screen and cursor shape, reads events until a
// key answers it, then puts both back. It works with or without a running application.
CriticalErrorTexts& Texts() {
    static CriticalErrorTexts t;
    return t;
}

os::CriticalAnswer handler(int code) { return AskCriticalError(code); }

const std::string& TextFor(int code) {
    const CriticalErrorTexts& t = Texts();
    switch (code) {
        case os::kCritWriteProtected:
            return t.writeProtected;
        case os::kCritDriveNotReady:
            return t.notReady;
        case os::kCritWriteFault:
            return t.writeFault;
        case os::kCritReadFault:
            return t.readFault;
        default:
            return t.other;
    }
}

constexpr uint8_t kQuestionAttr = 0x4F;  // white on red
constexpr uint8_t kInactiveAttr = 0x08;  // dark grey on black: the screen that waits
constexpr uint16_t kVisibleCursor = 0x0607;

using ScreenCopy = std::array<std::array<os::Cell, os::kScreenColumns>, os::kScreenRows>;

ScreenCopy CopyScreen() {
    ScreenCopy copy;
    for (int r = 1; r <= os::kScreenRows; ++r)
        for (int c = 1; c <= os::kScreenColumns; ++c) copy[r - 1][c - 1] = os::GetCell(c, r);
    return copy;
}

}  // namespace

void InstallCriticalErrorHandler(CriticalErrorTexts t) {
    // Stored before the handler is registered, so the first error already finds its texts.
    Texts() = std::move(t);
    os::SetCriticalErrorHandler(&handler);
}

os::CriticalAnswer AskCriticalError(int code) {
    // Everything but the question is dimmed, the cursor waits behind it and the bell rings:
    // no key reaches the screen underneath until the question is answered.
    const int row = os::kScreenRows;
    const ScreenCopy saved = CopyScreen();
    const uint16_t shape = os::GetCursorShape();
    const std::string line = " " + TextFor(code) + Texts().question;
    for (int r = 1; r < row; ++r)
        for (int c = 1; c <= os::kScreenColumns; ++c)
            os::PutCell(c, r, os::Cell{saved[r - 1][c - 1].ch, kInactiveAttr});
    for (int c = 1; c <= os::kScreenColumns; ++c) os::PutCell(c, row, os::Cell{' ', kQuestionAttr});
    os::PutText(1, row, line, kQuestionAttr);
    os::SetCursorShape(kVisibleCursor);
    // Just after the text, but held at the last column when the line fills the row.
    os::SetCursorPosition(std::min(os::kScreenColumns, static_cast<int>(line.size()) + 1), row);
    os::Sound(400, 100);
    os::PresentScreen();
    const char retry = os::DosUpper(Texts().retryLetter);
    const char fail = os::DosUpper(Texts().failLetter);
    // Fail is the result unless a key asks for a retry, so Esc and the end of input need only
    // leave the loop.
    os::CriticalAnswer answer = os::CriticalAnswer::Fail;
    Application* app = application();
    for (;;) {
        std::optional<Event> e;
        if (app != nullptr) {
            e = app->NextEvent(-1);
            // An ended source returns nothing at once; without this exit the loop would spin
            // forever.
            if (!e && app->InputEnded()) break;
        } else if (const std::optional<os::InputEvent> in = os::NextEvent(-1)) {
            e = Event::FromInput(*in);
        }
        // Everything but a key is read and dropped here.
        if (!e || e->kind != Event::Kind::Key) continue;
        const char c = os::DosUpper(static_cast<char>(e->key.code));
        // Function keys have code 0, and so has a letter that was not set; without the zero test,
        // F1 would then count as an answer.
        if (e->IsKey(kKeyEnter) || (c != 0 && c == retry)) {
            answer = os::CriticalAnswer::Retry;
            break;
        }
        if (e->IsKey(kKeyEsc) || (c != 0 && c == fail)) break;
    }
    // Every way out of the loop passes here, and the question's own row is restored too.
    for (int r = 1; r <= row; ++r)
        for (int c = 1; c <= os::kScreenColumns; ++c) os::PutCell(c, r, saved[r - 1][c - 1]);
    os::SetCursorShape(shape);
    os::PresentScreen();
    return answer;
}

}  // namespace zeb::tui
