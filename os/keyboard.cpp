// keyboard.cpp — DOS-style key reads and the event source of the shell's framework; the speaker.
#include "os/keyboard.h"

#include "os/devices.h"
#include "os/screen_backend.h"
#include "os/screen_model.h"

namespace zeb::os {
namespace {

// Gives input to two kinds of caller: DOS-style reads, which see keys only, and an event loop that
// also gets the mouse. Both draw on the current screen backend and share one KeyState, so a key
// found by KeyPressed goes to whichever read comes next. The screen is presented before the
// backend is asked.
struct KeyState {
    std::optional<PcKey> peeked;  // seen by KeyPressed, not yet read
    int secondCode = -1;          // scan code of an extended key whose 0 was read
};

KeyState& Keys() {
    static KeyState* state = new KeyState;
    return *state;
}

}  // namespace

bool KeyPressed() {
    KeyState& k = Keys();
    if (k.secondCode >= 0 || k.peeked) return true;
    PresentScreenForPoll();
    // Mouse events queued ahead of a key are dropped here, since a DOS-style caller has no way to
    // receive them.
    while (std::optional<InputEvent> event = CurrentScreenBackend().NextEvent(0)) {
        if (event->kind == InputEvent::Kind::Key) {
            k.peeked = event->key;
            return true;
        }
    }
    return false;
}

char ReadKey() {
    KeyState& k = Keys();
    if (k.secondCode >= 0) {
        const char code = static_cast<char>(k.secondCode);
        k.secondCode = -1;
        return code;
    }
    PcKey key;
    if (k.peeked) {
        key = *k.peeked;
        k.peeked.reset();
    } else {
        PresentScreen();
        for (;;) {
            const std::optional<InputEvent> event = CurrentScreenBackend().NextEvent(-1);
            if (event && event->kind == InputEvent::Kind::Key) {
                key = event->key;
                break;
            }
        }
    }
    // F2 has code 0 and scan 0x3C: this call returns 0, the next one 0x3C.
    if (key.code == 0) k.secondCode = key.scan;
    return static_cast<char>(key.code);
}

std::optional<InputEvent> NextEvent(int timeoutMs) {
    KeyState& k = Keys();
    // A half-read extended key is given up, or its scan code would surface as a character at a
    // later ReadKey.
    k.secondCode = -1;
    if (k.peeked) {
        InputEvent event;
        event.key = *k.peeked;
        k.peeked.reset();
        return event;
    }
    if (timeoutMs == 0)
        PresentScreenForPoll();
    else
        PresentScreen();
    return CurrentScreenBackend().NextEvent(timeoutMs);
}

void Sound(int, int) { CurrentScreenBackend().Bell(); }

void ResetKeyboardState() { Keys() = KeyState{}; }

}  // namespace zeb::os
