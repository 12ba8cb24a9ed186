// event.h — events, commands, command sets and key matching of the text-UI framework.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "os/keyboard.h"

namespace zeb::tui {

class View;

using Command = uint16_t;

// Commands of the framework itself. Numbers 0..255 can be disabled; higher ones never are.
constexpr Command cmQuit = 1;   // ends Application::run
constexpr Command cmMenu = 3;   // opens the menu bar (F10)
constexpr Command cmClose = 4;  // closes the focused window (its close icon)
constexpr Command cmOK = 10;    // dialog results
constexpr Command cmCancel = 11;
constexpr Command cmYes = 12;
constexpr Command cmNo = 13;
constexpr Command cmDefault = 14;     // presses the default button of a dialog
constexpr Command cmDialogHelp = 15;  // the "Hilfe" button of the framework's dialogs
constexpr Command cmSave = 32;        // the editor saves its file (F2)
constexpr Command cmListItemSelected =
    56;  // broadcast: a list row was chosen (Space, double click)

// A set of the disable-able commands 0..255.
class CommandSet {
  public:
    CommandSet() = default;
    CommandSet(std::initializer_list<Command> commands);
    explicit CommandSet(std::span<const Command> commands);
    static CommandSet all();  // 0..255
    bool Has(Command command) const { return command > 255 || bits_.test(command); }
    void add(Command command);
    void remove(Command command);
    void add(const CommandSet& other) { bits_ |= other.bits_; }
    void remove(const CommandSet& other) { bits_ &= ~other.bits_; }
    bool operator==(const CommandSet&) const = default;

  private:
    std::bitset<256> bits_;
};

// The global set of enabled commands. A disabled command is never delivered, its menu items
// and status keys are dimmed and buttons issuing it cannot be pressed.
bool CommandEnabled(Command command);
void EnableCommand(Command command);
void DisableCommand(Command command);
void EnableCommands(const CommandSet& commands);
void DisableCommands(const CommandSet& commands);
void EnableCommands(std::span<const Command> commands);
void DisableCommands(std::span<const Command> commands);
CommandSet EnabledCommands();
void SetEnabledCommands(const CommandSet& commands);

// A key to match against a pressed key, as the BIOS codes it. A key with a character code is
// that character (scan 0: from any key that gives it); a key with code 0 is an extended key,
// its scan code naming the key with its modifiers (Alt+X, Ctrl+F5); shift asks for Shift held
// where the scan code does not say it (Shift+Ins). A key with scan 0 and code 0 is no key.
struct Key {
    uint8_t code = 0;
    uint8_t scan = 0;
    bool shift = false;
    bool operator==(const Key&) const = default;
};

// PC scan codes the framework uses.
constexpr uint8_t kScanEsc = 0x01, kScanBackspace = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C,
                  kScanSpace = 0x39, kScanF1 = 0x3B, kScanF2 = 0x3C, kScanF10 = 0x44,
                  kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B,
                  kScanRight = 0x4D, kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51,
                  kScanIns = 0x52, kScanDel = 0x53, kScanCtrlLeft = 0x73, kScanCtrlRight = 0x74,
                  kScanCtrlEnd = 0x75, kScanCtrlPgDn = 0x76, kScanCtrlHome = 0x77,
                  kScanCtrlPgUp = 0x84;

constexpr Key kKeyEsc{27, kScanEsc};
constexpr Key kKeyEnter{13, kScanEnter};
constexpr Key kKeyF10{0, kScanF10};

// Whether a pressed key is the given key, and only that key: an extended key matches only a
// key without a character and with exactly the modifiers it names (Alt+X not with a plain x
// or Ctrl+Alt+X, F2 not with Ctrl+Shift+F2; Shift is free with Alt+letter, as the BIOS gives
// both alike); a character matches only that character, without Alt and, but for the
// Ctrl+letter codes, without Ctrl. Ctrl+Home, Ctrl+End, Ctrl+PgUp/PgDn and Ctrl+arrows are
// recognised either by their own scan code or by the Ctrl bit.
bool KeyMatches(const os::PcKey& pressed, const Key& key);
// The scan code with Ctrl folded in: Home with Ctrl held gives kScanCtrlHome, and so on.
uint8_t NormalizedScan(const os::PcKey& pressed);
// The letter (upper case, code page 437) of an Alt+letter key (not with Ctrl held), or 0.
char AltLetter(const os::PcKey& pressed);
// The scan code of Alt+letter for a letter (A..Z, 0..9), or 0.
uint8_t AltScanOf(char letter);
// A printable character typed (no Alt, no Ctrl, code 32..255), or 0.
uint8_t TypedChar(const os::PcKey& pressed);

// Mouse state of an event, in screen coordinates (0-based column and row).
struct MouseInfo {
    int x = 0, y = 0;
    int button = 0;  // 0 left, 1 middle, 2 right
    bool doubleClick = false;
};

struct Event {
    enum class Kind {
        Nothing,
        Key,
        MouseDown,
        MouseUp,
        MouseMove,
        WheelUp,
        WheelDown,
        CommandEvent,
        Broadcast
    };
    Kind kind = Kind::Nothing;
    os::PcKey key;
    MouseInfo mouse;
    Command command = 0;   // Command and Broadcast
    void* info = nullptr;  // Broadcast: the sender (a View*) or a payload

    static Event KeyEvent(os::PcKey key);
    static Event CommandEvent(Command command, void* info = nullptr);
    static Event BroadcastEvent(Command command, void* info = nullptr);
    static Event FromInput(const os::InputEvent& input);
    bool IsMouse() const { return kind >= Kind::MouseDown && kind <= Kind::WheelDown; }
    bool IsKey(const Key& k) const { return kind == Kind::Key && KeyMatches(key, k); }
    void clear() { kind = Kind::Nothing; }
};

}  // namespace zeb::tui
