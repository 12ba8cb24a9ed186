// event.cpp — command sets, the enabled-command set, key matching, event construction.
#include "shell/tui/event.h"

#include <cctype>

namespace zeb::tui {

CommandSet::CommandSet(std::initializer_list<Command> commands) {
    for (Command c : commands) add(c);
}

CommandSet::CommandSet(std::span<const Command> commands) {
    for (Command c : commands) add(c);
}

CommandSet CommandSet::all() {
    CommandSet s;
    s.bits_.set();
    return s;
}

void CommandSet::add(Command command) {
    if (command <= 255) bits_.set(command);
}

void CommandSet::remove(Command command) {
    if (command <= 255) bits_.reset(command);
}

namespace {

CommandSet& EnabledSet() {
    static CommandSet set = CommandSet::all();
    return set;
}

bool ShiftHeld(const os::PcKey& k) { return (k.shift & (os::kShiftLeft | os::kShiftRight)) != 0; }

// Modifiers a key is pressed with, Shift left and right as one.
constexpr uint8_t kModShift = 1, kModCtrl = 2, kModAlt = 4;

uint8_t ModifiersHeld(const os::PcKey& k) {
    return static_cast<uint8_t>((ShiftHeld(k) ? kModShift : 0) |
                                ((k.shift & os::kCtrl) != 0 ? kModCtrl : 0) |
                                ((k.shift & os::kAlt) != 0 ? kModAlt : 0));
}

// Scan codes that come without a character only with Alt held: the letters, digits and
// punctuation of the main block, Esc, Backspace, Enter, Space and keypad *.
bool AltCharacterScan(uint8_t scan) {
    return scan == kScanEsc || scan == kScanBackspace || (scan >= 0x10 && scan <= 0x1C) ||
           (scan >= 0x1E && scan <= 0x29) || (scan >= 0x2B && scan <= 0x35) || scan == 0x37 ||
           scan == kScanSpace || (scan >= 0x78 && scan <= 0x83);
}

// The modifiers an extended key's scan code stands for: the BIOS gives Shift+F1, Ctrl+F1 and
// Alt+F1 (and Ctrl or Alt with the editing keys) scan codes of their own.
uint8_t ModifiersOfScan(uint8_t scan) {
    if (AltCharacterScan(scan)) return kModAlt;
    if (scan == kScanTab) return kModShift;  // Shift+Tab, the only Tab without a character
    if (scan == 0x03) return kModCtrl;       // Ctrl+2 (NUL)
    if ((scan >= 0x54 && scan <= 0x5D) || scan == 0x87 || scan == 0x88) return kModShift;
    if ((scan >= 0x5E && scan <= 0x67) || scan == 0x89 || scan == 0x8A) return kModCtrl;
    if ((scan >= 0x68 && scan <= 0x71) || scan == 0x8B || scan == 0x8C) return kModAlt;
    if ((scan >= kScanCtrlLeft && scan <= kScanCtrlHome) || scan == kScanCtrlPgUp ||
        (scan >= 0x8D && scan <= 0x96))
        return kModCtrl;
    if (scan >= 0x97 && scan <= 0xA5) return kModAlt;
    return 0;
}

// The codes of Ctrl+A ... Ctrl+Z other than those of Backspace, Tab and Enter.
bool ControlLetterCode(uint8_t code) {
    return code >= 1 && code <= 26 && code != 8 && code != 9 && code != 13;
}

constexpr char kAltLetters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";  // from 0x10

}  // namespace

bool CommandEnabled(Command command) { return EnabledSet().Has(command); }
void EnableCommand(Command command) { EnabledSet().add(command); }
void DisableCommand(Command command) { EnabledSet().remove(command); }
void EnableCommands(const CommandSet& commands) { EnabledSet().add(commands); }
void DisableCommands(const CommandSet& commands) { EnabledSet().remove(commands); }
void EnableCommands(std::span<const Command> commands) { EnabledSet().add(CommandSet(commands)); }
void DisableCommands(std::span<const Command> commands) {
    EnabledSet().remove(CommandSet(commands));
}
CommandSet EnabledCommands() { return EnabledSet(); }
void SetEnabledCommands(const CommandSet& commands) { EnabledSet() = commands; }

uint8_t NormalizedScan(const os::PcKey& k) {
    if ((k.shift & os::kCtrl) == 0 || k.code != 0) return k.scan;
    switch (k.scan) {
        case kScanHome:
            return kScanCtrlHome;
        case kScanEnd:
            return kScanCtrlEnd;
        case kScanPgUp:
            return kScanCtrlPgUp;
        case kScanPgDn:
            return kScanCtrlPgDn;
        case kScanLeft:
            return kScanCtrlLeft;
        case kScanRight:
            return kScanCtrlRight;
        default:
            return k.scan;
    }
}

bool KeyMatches(const os::PcKey& pressed, const Key& key) {
    if (key.scan == 0 && key.code == 0) return false;
    const uint8_t scan = NormalizedScan(pressed);
    if (key.scan != 0 && scan != key.scan) return false;
    if (key.code != 0) {
        // A character: the code names the key and its case, so Shift is free; Alt never
        // gives a character, and Ctrl only the control codes of Ctrl+letter.
        if (pressed.code != key.code || (pressed.shift & os::kAlt) != 0) return false;
        if (key.shift && !ShiftHeld(pressed)) return false;
        return (pressed.shift & os::kCtrl) == 0 || ControlLetterCode(key.code);
    }
    // An extended key: no character, and exactly the modifiers the key names.
    if (pressed.code != 0 && pressed.code != 0xE0) return false;
    auto wanted = static_cast<uint8_t>(ModifiersOfScan(key.scan) | (key.shift ? kModShift : 0));
    auto held = static_cast<uint8_t>(ModifiersOfScan(scan) | ModifiersHeld(pressed));
    if (AltCharacterScan(key.scan)) {  // the BIOS gives Alt+x and Alt+Shift+x alike
        wanted &= static_cast<uint8_t>(~kModShift);
        held &= static_cast<uint8_t>(~kModShift);
    }
    return held == wanted;
}

char AltLetter(const os::PcKey& k) {
    if ((k.shift & os::kCtrl) != 0) return 0;  // Ctrl+Alt+letter is another key
    if (k.code != 0) {
        if ((k.shift & os::kAlt) == 0) return 0;
        return static_cast<char>(std::toupper(static_cast<unsigned char>(k.code)));
    }
    if (k.scan >= 0x10 && k.scan <= 0x32) return kAltLetters[k.scan - 0x10];
    if (k.scan >= 0x78 && k.scan <= 0x80) return static_cast<char>('1' + (k.scan - 0x78));
    if (k.scan == 0x81) return '0';
    return 0;
}

uint8_t AltScanOf(char letter) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up == 0) return 0;
    for (int i = 0; i <= 0x32 - 0x10; ++i)
        if (kAltLetters[i] == up) return static_cast<uint8_t>(0x10 + i);
    if (up >= '1' && up <= '9') return static_cast<uint8_t>(0x78 + (up - '1'));
    if (up == '0') return 0x81;
    return 0;
}

uint8_t TypedChar(const os::PcKey& k) {
    if (k.code < 32 || (k.shift & (os::kAlt | os::kCtrl)) != 0) return 0;
    return k.code;
}

Event Event::KeyEvent(os::PcKey key) {
    Event e;
    e.kind = Kind::Key;
    e.key = key;
    return e;
}

Event Event::CommandEvent(Command command, void* info) {
    Event e;
    e.kind = Kind::CommandEvent;
    e.command = command;
    e.info = info;
    return e;
}

Event Event::BroadcastEvent(Command command, void* info) {
    Event e = CommandEvent(command, info);
    e.kind = Kind::Broadcast;
    return e;
}

Event Event::FromInput(const os::InputEvent& input) {
    if (input.kind == os::InputEvent::Kind::Key) return KeyEvent(input.key);
    Event e;
    switch (input.mouse.kind) {
        case os::MouseEvent::Kind::Down:
            e.kind = Kind::MouseDown;
            break;
        case os::MouseEvent::Kind::Up:
            e.kind = Kind::MouseUp;
            break;
        case os::MouseEvent::Kind::Move:
            e.kind = Kind::MouseMove;
            break;
        case os::MouseEvent::Kind::WheelUp:
            e.kind = Kind::WheelUp;
            break;
        case os::MouseEvent::Kind::WheelDown:
            e.kind = Kind::WheelDown;
            break;
    }
    e.mouse.x = input.mouse.column - 1;
    e.mouse.y = input.mouse.row - 1;
    e.mouse.button = input.mouse.button;
    e.mouse.doubleClick = input.mouse.doubleClick;
    return e;
}

}  // namespace zeb::tui
