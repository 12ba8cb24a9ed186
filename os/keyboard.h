// keyboard.h — PC key events from terminal input, DOS-style reads, mouse events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::os {

// Shift state bits as the BIOS keeps them.
inline constexpr uint8_t kShiftRight = 0x01, kShiftLeft = 0x02, kCtrl = 0x04, kAlt = 0x08;

// A key as the PC BIOS reports it: character code (0 for an extended key) and scan code.
struct PcKey {
    uint8_t code = 0;
    uint8_t scan = 0;
    uint8_t shift = 0;
    bool operator==(const PcKey&) const = default;
};

struct MouseEvent {
    enum class Kind { Down, Up, Move, WheelUp, WheelDown } kind = Kind::Down;
    int column = 1, row = 1;  // 1-based
    int button = 0;           // 0 left, 1 middle, 2 right
    bool doubleClick = false;
};

struct InputEvent {
    enum class Kind { Key, Mouse } kind = Kind::Key;
    PcKey key;
    MouseEvent mouse;
};

// DOS-style reads: KeyPressed tests without waiting; ReadKey returns the first code, and for
// an extended key 0 first and the scan code at the next call.
bool KeyPressed();
char ReadKey();

// For the shell's framework: the next event, waiting at most timeoutMs (-1: forever).
std::optional<InputEvent> NextEvent(int timeoutMs);

// Turns terminal bytes into PC keys and mouse events. Time is passed in, so a lone Esc is
// decided by Advance, never by a clock read inside.
inline constexpr int kEscTimeout = 50;        // milliseconds
inline constexpr int kDoubleClickTime = 400;  // milliseconds between the two presses
class KeyDecoder {
  public:
    void Feed(std::string_view bytes);
    // Lets time pass; a pending lone Esc becomes a key after kEscTimeout.
    void Advance(int milliseconds);
    std::optional<InputEvent> NextEvent();
    std::optional<PcKey> Next();  // keys only; mouse events are dropped
    bool Pending() const;         // bytes held waiting for the rest of a sequence
    // The Linux console's own keypad and Shift+F key strings (TERM=linux...).
    void SetLinuxConsole(bool on) { linuxConsole_ = on; }

  private:
    enum class Parse { Event, Dropped, Incomplete };
    Parse ParseAt(size_t& pos, InputEvent& event, bool timedOut);
    Parse ParseEscape(size_t& pos, InputEvent& event, bool timedOut);
    Parse ParseCsi(size_t& pos, InputEvent& event);
    Parse ParseSs3(size_t& pos, InputEvent& event);
    Parse ParseText(size_t& pos, InputEvent& event);
    InputEvent Mouse(int buttonBits, int column, int row, bool release);

    std::string buffer_;  // undecoded bytes
    int waited_ = 0;      // milliseconds since the last Feed
    long long clock_ = 0;
    long long lastClickTime_ = -1000000;
    int lastClickColumn_ = 0, lastClickRow_ = 0, lastClickButton_ = -1;
    int legacyButton_ = 0;  // the button a legacy mouse release belongs to
    bool linuxConsole_ = false;
};

}  // namespace zeb::os
