// scripted_input.cpp — a scripted event source for tests.
#include "shell/tui/scripted_input.h"

namespace zeb::tui {

// Feeds a test's prepared events to an application in place of real input. The constructor
// registers the object as event source, the builder methods append steps to one queue and return
// the object for chaining, and next takes one step per call. A step holds either an event to
// return or an action, which runs inside next and yields no event.
os::PcKey pcKey(uint8_t code, uint8_t scan, uint8_t shift) { return os::PcKey{code, scan, shift}; }

ScriptedInput::ScriptedInput(Application& app) : app_(&app) { app.SetEventSource(this); }

ScriptedInput::~ScriptedInput() {
    // app_ is null once Detached has been called, so an application that has let go of this source
    // is not touched.
    if (app_ != nullptr) app_->SetEventSource(nullptr);
}

std::optional<Event> ScriptedInput::next(int) {
    if (steps_.empty()) return std::nullopt;
    Step step = std::move(steps_.front());
    // The step leaves the queue before its action runs, so the action can append further steps and
    // does not count itself in Remaining.
    steps_.pop_front();
    if (!step.action) return step.event;
    step.action();
    return std::nullopt;  // like a timeout: the loop looks at its state before going on
}

ScriptedInput& ScriptedInput::Then(std::function<void()> action) {
    steps_.push_back({Event{}, std::move(action)});
    return *this;
}

ScriptedInput& ScriptedInput::bytes(std::string_view terminalBytes) {
    os::KeyDecoder decoder;
    decoder.Feed(terminalBytes);
    for (int guard = 0; guard < 1000; ++guard) {
        while (std::optional<os::InputEvent> in = decoder.NextEvent())
            steps_.push_back({Event::FromInput(*in), {}});
        if (!decoder.Pending()) break;
        // Input still pending may be a lone Esc, which only the passing of time tells from the
        // start of a sequence. Advancing the decoder's clock settles it without a real wait.
        decoder.Advance(os::kEscTimeout);
    }
    return *this;
}

ScriptedInput& ScriptedInput::Type(std::string_view text) {
    for (char ch : text) {
        // Going through uint8_t keeps codes above 127 positive where char is signed.
        const uint8_t c = static_cast<uint8_t>(ch);
        switch (c) {
            case '\r':
                key(13, kScanEnter);
                break;
            case '\t':
                key(9, kScanTab);
                break;
            case '\b':
                key(8, kScanBackspace);
                break;
            case 27:
                key(27, kScanEsc);
                break;
            case ' ':
                key(' ', kScanSpace);
                break;
            default:
                key(c, 0);
                break;
        }
    }
    return *this;
}

ScriptedInput& ScriptedInput::key(uint8_t code, uint8_t scan, uint8_t shift) {
    steps_.push_back({Event::KeyEvent(pcKey(code, scan, shift)), {}});
    return *this;
}

ScriptedInput& ScriptedInput::key(const Key& k) {
    return key(k.code, k.scan, k.shift ? os::kShiftLeft : 0);
}

ScriptedInput& ScriptedInput::Alt(char letter) { return key(0, AltScanOf(letter), os::kAlt); }

ScriptedInput& ScriptedInput::command(Command command) {
    steps_.push_back({Event::CommandEvent(command), {}});
    return *this;
}

ScriptedInput& ScriptedInput::Click(int x, int y, bool doubleClick) {
    Event e;
    e.kind = Event::Kind::MouseDown;
    e.mouse = {x, y, 0, doubleClick};
    steps_.push_back({e, {}});
    e.kind = Event::Kind::MouseUp;
    // Only the press carries the double-click flag; the release is sent without it.
    e.mouse.doubleClick = false;
    steps_.push_back({e, {}});
    return *this;
}

ScriptedInput& ScriptedInput::event(const Event& e) {
    steps_.push_back({e, {}});
    return *this;
}

}  // namespace zeb::tui
