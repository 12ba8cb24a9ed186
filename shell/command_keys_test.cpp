// command_keys_test.cpp — every key of the command table, the status line and the menu bar
// issues its command, and the keys beside it (other modifiers, no modifier, the other case) do
// not; letters typed in the directory and archive windows issue no command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_table.h"
#include "shell/menus.h"
#include "shell/testing/command_fixture.h"
#include "shell/tui/application.h"
#include "shell/tui/canvas.h"
#include "shell/tui/scripted_input.h"
#include "shell/tui/window.h"

namespace zeb {
namespace {

// An application with the shell's menu bar and status line that notes every command reaching
// it; F10 still opens the menu.
class KeyProbeApp : public tui::Application {
  public:
    KeyProbeApp() {
        SetMenuBar(BuildMenuBar());
        SetStatusLine(BuildStatusLine());
    }
    bool HandleEvent(tui::Event& event) override {
        if (event.kind != tui::Event::Kind::CommandEvent) return false;
        commands.push_back(event.command);
        if (event.command == tui::cmMenu) return tui::Application::HandleEvent(event);
        return true;
    }
    std::vector<Command> commands;
};

// What the terminal sends, and the commands that reach the application for it; contexts 138
// and 150 enable only what the shell's viewer and editor leave enabled.
std::vector<Command> CommandsOf(const std::string& bytes, uint16_t helpContext = 0) {
    os::testing::HeadlessScreen screen;
    KeyProbeApp app;
    if (helpContext != 0) {
        tui::Window* window =
            app.desktop().insert(std::make_unique<tui::Window>(tui::Rect{0, 0, 80, 23}, "Viewer"));
        window->helpContext = helpContext;
        tui::SetEnabledCommands({cmCloseView, kEditorSaveCommand});
    }
    tui::ScriptedInput input(app);
    input.bytes(bytes);
    app.Run();
    return app.commands;
}

// xterm's modifier bits: Shift 1, Alt 2, Ctrl 4.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

std::string ModifierName(int mods) {
    std::string name;
    if (mods & kCtrl) name += "Ctrl+";
    if (mods & kAlt) name += "Alt+";
    if (mods & kShift) name += "Shift+";
    return name;
}

// F1 ... F10 with modifiers, as xterm sends them.
std::string FunctionKeyBytes(int n, int mods) {
    const std::string m = mods == 0 ? "" : ";" + std::to_string(1 + mods);
    if (n <= 4) {
        const char final = "PQRS"[n - 1];
        return mods == 0 ? std::string("\x1bO") + final : "\x1b[1" + m + final;
    }
    constexpr int kTilde[] = {15, 17, 18, 19, 20, 21};
    return "\x1b[" + std::to_string(kTilde[n - 5]) + m + "~";
}

struct Sequence {
    std::string name, bytes;
};

// A binding and the key presses that must issue its command, and those that must not.
struct Presses {
    std::vector<Sequence> own, near;
};

Presses PressesOf(const KeySpec& key) {
    Presses p;
    const uint8_t s = key.scan;
    if (key.code == 0 && ((s >= 0x3B && s <= 0x44) ||
                          (s >= 0x54 && s <= 0x71))) {  // F1 ... F10, alone or with one modifier
        const int group = s < 0x54 ? 0 : (s - 0x54) / 10 + 1;
        const int n = s < 0x54 ? s - 0x3A : (s - 0x54) % 10 + 1;
        const int own = group == 0 ? 0 : group == 1 ? kShift : group == 2 ? kCtrl : kAlt;
        for (int mods = 0; mods < 8; ++mods) {
            Sequence seq{ModifierName(mods) + "F" + std::to_string(n), FunctionKeyBytes(n, mods)};
            (mods == own ? p.own : p.near).push_back(seq);
        }
        return p;
    }
    if (key == kKeyIns || key == kKeyShiftIns) {
        const int own = key.shift ? kShift : 0;
        for (int mods = 0; mods < 8; ++mods) {
            const std::string m = mods == 0 ? "" : ";" + std::to_string(1 + mods);
            Sequence seq{ModifierName(mods) + "Ins", "\x1b[2" + m + "~"};
            // Alt+Ins and F12 stand in for Shift+Ins, which terminals keep for pasting.
            if (mods == own || (key.shift && mods == kAlt)) {
                p.own.push_back(seq);
            } else {
                p.near.push_back(seq);
            }
        }
        if (key.shift) p.own.push_back({"F12", "\x1b[24~"});
        return p;
    }
    if (key == kKeyAltX) {
        // xterm's eight-bit Meta sends Alt+X as ø.
        p.own = {{"Alt+x", "\x1bx"}, {"Alt+Shift+X", "\x1bX"}, {"Meta x", "\xC3\xB8"}};
        p.near = {{"x", "x"},
                  {"X", "X"},
                  {"Ctrl+X", "\x18"},
                  {"Ctrl+Alt+X", "\x1b\x18"},
                  {"CSI u Ctrl+x", "\x1b[120;5u"},
                  {"CSI u Ctrl+Alt+x", "\x1b[120;7u"}};
        return p;
    }
    if (key == kKeyEnter) {
        p.own = {{"Enter", "\r"}, {"keypad Enter", "\x1bOM"}};
        p.near = {{"Alt+Enter", "\x1b\r"}, {"Ctrl+Enter", "\x1b[13;5u"}, {"Ctrl+M", "\x1b[109;5u"}};
        return p;
    }
    if (key == kKeyEsc) {
        p.own = {{"Esc", "\x1b"}};
        p.near = {{"Alt+Esc", "\x1b[27;3u"}, {"Ctrl+Esc", "\x1b[27;5u"}, {"Ctrl+[", "\x1b[91;5u"}};
        return p;
    }
    if (key == kKeyGrayPlus || key == kKeyGrayMinus) {
        const bool plus = key == kKeyGrayPlus;
        // The main block's + and - count too: many terminals send the keypad's alike.
        p.own = {{"keypad", plus ? "\x1bOk" : "\x1bOm"}, {"main", plus ? "+" : "-"}};
        p.near = {{"Alt", plus ? "\x1b+" : "\x1b-"},
                  {"same key, other shift", plus ? "=" : "_"},
                  {"Ctrl", plus ? "\x1b[43;5u" : "\x1b[45;5u"}};
        return p;
    }
    ADD_FAILURE() << "no presses for key " << int(key.code) << "/" << int(key.scan);
    return p;
}

struct Binding {
    std::string name;
    Command command;
    KeySpec key;
    uint16_t helpContext;
};

// Every key of the menu items and of the status line, with the help context it works in.
std::vector<Binding> AllBindings() {
    std::vector<Binding> bindings;
    for (const MenuSpec& menu : MenuBarSpec()) {
        for (Command number : menu.items) {
            const CommandRow* row = FindCommand(number);
            if (row->key != kNoKey)
                bindings.push_back({std::string(row->name), number, row->key, 0});
        }
    }
    for (uint16_t context : {uint16_t{0}, kViewerHelpContext, kEditorHelpContext}) {
        for (const StatusKey& key : StatusKeys(context))
            bindings.push_back({std::string(key.text), key.command, key.key, context});
    }
    return bindings;
}

TEST(CommandKeys, EveryKeyOfTheTableIsBound) {
    const std::vector<Binding> bindings = AllBindings();
    for (const CommandRow& row : CommandTable()) {
        if (row.key == kNoKey) continue;
        bool found = false;
        for (const Binding& b : bindings)
            found = found || (b.command == row.number && b.key == row.key);
        EXPECT_TRUE(found) << row.name;
    }
}

TEST(CommandKeys, EachKeyIssuesItsCommandAndTheKeysBesideItDoNot) {
    for (const Binding& b : AllBindings()) {
        SCOPED_TRACE(b.name);
        const Presses presses = PressesOf(b.key);
        EXPECT_FALSE(presses.own.empty());
        for (const Sequence& seq : presses.own) {
            SCOPED_TRACE(seq.name);
            const std::vector<Command> commands = CommandsOf(seq.bytes, b.helpContext);
            ASSERT_FALSE(commands.empty());
            EXPECT_EQ(commands.front(), b.command);
        }
        for (const Sequence& seq : presses.near) {
            SCOPED_TRACE(seq.name);
            for (Command c : CommandsOf(seq.bytes, b.helpContext)) EXPECT_NE(c, b.command);
        }
    }
}

std::string Lower(char c) { return std::string(1, static_cast<char>(c - 'A' + 'a')); }

TEST(CommandKeys, MenuTitlesOpenWithAltAndTheirLetterOnlyOnceAMenuIsOpen) {
    for (const MenuSpec& menu : MenuBarSpec()) {
        const char title = tui::HotLetter(menu.label);
        for (Command number : menu.items) {
            const char item = tui::HotLetter(FindCommand(number)->label);
            if (item == 0) continue;
            SCOPED_TRACE(std::string(menu.label) + " " + std::string(FindCommand(number)->label));
            const std::string letter = Lower(item);
            EXPECT_EQ(CommandsOf("\x1b" + Lower(title) + letter), std::vector<Command>{number});
            const std::string altShift = "\x1b[" + std::to_string(Lower(title)[0]) + ";4u";
            EXPECT_EQ(CommandsOf(altShift + letter),
                      std::vector<Command>{number});  // Alt+Shift+letter is Alt+letter
            EXPECT_EQ(CommandsOf("\x1b[21~" + Lower(title) + letter),  // F10, then the letters
                      (std::vector<Command>{tui::cmMenu, number}));
            // Without Alt, or with Ctrl as well, the letters are text, not menu keys.
            EXPECT_EQ(CommandsOf(Lower(title) + letter), std::vector<Command>{});
            EXPECT_EQ(CommandsOf(std::string(1, title) + letter), std::vector<Command>{});
            const std::string ctrlTitle(1, static_cast<char>(title & 0x1F));
            EXPECT_EQ(CommandsOf("\x1b" + ctrlTitle + letter), std::vector<Command>{});
        }
    }
}

TEST(CommandKeys, TypedCharactersIssueNoCommand) {
    // Every printable character but Space (the list's own key) and the main block's + and -,
    // which stand in for Gray + and Gray -; then umlauts as UTF-8.
    std::string typed;
    for (char c = '!'; c <= '~'; ++c)
        if (c != '+' && c != '-') typed += c;
    typed += "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F";
    for (const char* c = typed.c_str(); *c != 0; ++c) {
        SCOPED_TRACE(*c);
        EXPECT_EQ(CommandsOf(std::string(1, *c)), std::vector<Command>{});
    }
    EXPECT_EQ(CommandsOf(typed), std::vector<Command>{});
}

// The real shell: letters typed in the directory window and in the archive window change
// nothing and end nothing.
class TypedLetters : public testing::ShellCommandTest {};

TEST_F(TypedLetters, DoNothingInTheDirectoryAndArchiveWindows) {
    testing::MakeFile("C:\\TOP.TXT", 5, testing::kStamp);
    testing::MakeFileBytes("C:\\ARC.ZEB",
                           testing::ArchiveBytes("", {testing::Entry("OLD", "TXT", 5, 5)}));
    std::string typed;
    for (char c = '!'; c <= '~'; ++c)
        if (c != '+' && c != '-') typed += c;
    typed += "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F";
    Start();
    Focus("ARC.ZEB");
    const std::string before = screen.Dump();
    {
        tui::ScriptedInput script(*app);
        script.bytes(typed).Then([&] { EXPECT_EQ(screen.Dump(), before); });
        app->Run();
    }
    EXPECT_FALSE(app->Quitting());
    EXPECT_FALSE(app->ArchiveMode());
    EXPECT_EQ(app->ModalView(), nullptr);

    {
        tui::ScriptedInput script(*app);
        script.key(testing::kIns);
        app->Run();
    }
    ASSERT_TRUE(app->ArchiveMode());
    const std::string archiveBefore = screen.Dump();
    {
        tui::ScriptedInput script(*app);
        script.bytes(typed).Then([&] { EXPECT_EQ(screen.Dump(), archiveBefore); });
        app->Run();
    }
    EXPECT_FALSE(app->Quitting());
    EXPECT_TRUE(app->ArchiveMode());
    EXPECT_EQ(app->ModalView(), nullptr);
    EXPECT_FALSE(os::Exists("D:\\RQSTFZEB.&&&"));
}

}  // namespace
}  // namespace zeb
