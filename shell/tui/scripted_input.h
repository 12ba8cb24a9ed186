// scripted_input.h — an event source for tests: a script of keys, commands and mouse events.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "shell/tui/application.h"

namespace zeb::tui {

// Installs itself as the application's event source for its lifetime (or until another source
// replaces it; it may outlive the application). When the script runs out, Ended() turns true
// and every modal loop ends (with cmCancel).
class ScriptedInput : public EventSource {
  public:
    explicit ScriptedInput(Application& app);
    ~ScriptedInput() override;

    std::optional<Event> next(int timeoutMs) override;
    bool Ended() const override { return steps_.empty(); }
    void Detached() override { app_ = nullptr; }

    // Terminal bytes, decoded like real input ("\r" Enter, "\x1b" Esc alone, "\x1b[2~" Ins,
    // "\x1bx" Alt+X, "\x1b[<0;10;5M" mouse).
    ScriptedInput& bytes(std::string_view terminalBytes);
    // Plain characters typed (code page 437), one key each.
    ScriptedInput& Type(std::string_view text);
    ScriptedInput& key(uint8_t code, uint8_t scan, uint8_t shift = 0);
    ScriptedInput& key(const Key& k);
    ScriptedInput& Alt(char letter);  // Alt+letter
    ScriptedInput& command(Command command);
    // A left click (down and up) at a screen cell, 0-based; double: the second click of two.
    ScriptedInput& Click(int x, int y, bool doubleClick = false);
    ScriptedInput& event(const Event& e);
    // Runs an action when the script reaches it (the screen then shows the state after the
    // events before it): checks in the middle of a modal run. The loop then sees no event,
    // as after a timeout, so an action may end a modal run before the next event.
    ScriptedInput& Then(std::function<void()> action);
    size_t Remaining() const { return steps_.size(); }

  private:
    struct Step {
        Event event;
        std::function<void()> action;
    };
    Application* app_;  // none once the application let go of this source
    std::deque<Step> steps_;
};

// Key presses for scripts.
os::PcKey pcKey(uint8_t code, uint8_t scan, uint8_t shift = 0);

}  // namespace zeb::tui
