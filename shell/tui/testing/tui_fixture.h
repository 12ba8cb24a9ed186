// tui_fixture.h — a test fixture for the framework: headless screen, application, script.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "os/codepage.h"
#include "os/testing/testing.h"
#include "shell/tui/application.h"
#include "shell/tui/scripted_input.h"

namespace zeb::tui::testing {

class TuiTest : public ::testing::Test {
  protected:
    os::testing::HeadlessScreen screen;
    Application app;
    ScriptedInput input{app};

    // Screen text of a row (1-based) and columns c1..c2 (1-based), as code page 437 is shown.
    std::string Text(int row, int c1 = 1, int c2 = 80) const { return screen.Text(row, c1, c2); }
    static std::string Utf8(std::string_view cp437) { return os::Cp437ToUtf8(cp437); }
    // Attribute of a screen cell (1-based).
    int Attr(int row, int column) const {
        return screen.Background(row, column) << 4 | screen.Foreground(row, column);
    }
    void Press(os::PcKey key) { app.Dispatch(Event::KeyEvent(key)); }
    void TypeText(std::string_view text) {
        for (char c : text) Press(os::PcKey{static_cast<uint8_t>(c), 0, 0});
    }
};

}  // namespace zeb::tui::testing
