// key_decoder.cpp — terminal byte sequences to PC key codes and mouse events.
#include <array>
#include <vector>

#include "os/codepage.h"
#include "os/keyboard.h"

namespace zeb::os {
namespace {

// Turns the bytes a terminal sends into PC key codes (character code, scan code, shift bits) and
// mouse events. Feed appends to buffer_, and NextEvent parses from its front: ParseAt sends Esc
// sequences to ParseEscape, which hands them on to ParseCsi or ParseSs3, and the rest to
// ParseText. Each parse ends as an event, as dropped bytes, or as incomplete. Incomplete bytes
// stay in the buffer until more arrive or the waited time reaches kEscTimeout, so the caller has
// to report passing time through Advance, or a lone Esc would not come out. The free functions map
// numbers and final bytes to PcKey values and hold no decoder state.
constexpr uint8_t kEsc = 0x1B;

// A scan of 0 marks characters the table does not fill, such as control codes and 0x7F; shifted
// says that the US layout needs Shift for the character.
struct AsciiKey {
    uint8_t scan = 0;
    bool shifted = false;
};

// Scan codes of the US layout for the printable ASCII characters.
constexpr std::array<AsciiKey, 128> BuildAsciiKeys() {
    std::array<AsciiKey, 128> keys{};
    struct Row {
        const char* plain;
        const char* shifted;
        uint8_t firstScan;
    };
    // A character's place in its string is its distance from firstScan, so both strings of a row
    // must have the same length and key order. Only the end of the plain string stops the loop
    // below.
    const Row rows[] = {{"1234567890-=", "!@#$%^&*()_+", 0x02},
                        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
                        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
                        {"\\", "|", 0x2B},
                        {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C}};
    for (const Row& row : rows) {
        for (int i = 0; row.plain[i] != 0; ++i) {
            keys[static_cast<uint8_t>(row.plain[i])] = {static_cast<uint8_t>(row.firstScan + i),
                                                        false};
            keys[static_cast<uint8_t>(row.shifted[i])] = {static_cast<uint8_t>(row.firstScan + i),
                                                          true};
        }
    }
    // Space has no shifted partner and no neighbours in scan order, so it is set apart from the
    // rows.
    keys[' '] = {0x39, false};
    return keys;
}
constexpr std::array<AsciiKey, 128> kAsciiKeys = BuildAsciiKeys();
// Checks one plain and one shifted entry at compile time: 'x' is at index 1 of the row from 0x2C,
// giving 0x2D, and '+' at index 11 of the row from 0x02, giving 0x0D.
static_assert(kAsciiKeys['x'].scan == 0x2D && kAsciiKeys['+'].scan == 0x0D);

bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

InputEvent KeyEvent(PcKey key) {
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.key = key;
    return event;
}

// xterm modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8, taken as Alt).
uint8_t ShiftFromModifier(int m) {
    // Callers pass 0 or 1 when the sequence names no modifier. A 6 gives bits 5, which is Shift
    // and Ctrl.
    if (m < 2) return 0;
    const int bits = m - 1;
    uint8_t shift = 0;
    if (bits & 1) shift |= kShiftLeft;
    if (bits & 2) shift |= kAlt;
    if (bits & 4) shift |= kCtrl;
    if (bits & 8) shift |= kAlt;
    return shift;
}

// Expects n from 1 to 12. One modifier picks the scan code block, Alt before Ctrl before Shift,
// while the returned shift keeps them all: Ctrl+Shift+F5 is 0x5E + 4 = 0x62 with both bits set.
PcKey FunctionKey(int n, uint8_t shift) {
    uint8_t scan;
    if (n <= 10) {
        const uint8_t base = (shift & kAlt)         ? 0x68
                             : (shift & kCtrl)      ? 0x5E
                             : (shift & kShiftLeft) ? 0x54
                                                    : 0x3B;
        scan = static_cast<uint8_t>(base + n - 1);
    } else {
        // F11 and F12 lie outside the blocks of ten and have a pair of codes for each modifier, so
        // Shift+F12 is 0x87 + 1 = 0x88.
        const uint8_t base = (shift & kAlt)         ? 0x8B
                             : (shift & kCtrl)      ? 0x89
                             : (shift & kShiftLeft) ? 0x87
                                                    : 0x85;
        scan = static_cast<uint8_t>(base + n - 11);
    }
    return PcKey{0, scan, shift};
}

// The order is that of the rows of kScans in NavKey, which uses the value as an index; change both
// together.
enum class Nav { Ins, Del, Home, End, PgUp, PgDn, Up, Down, Left, Right };

PcKey NavKey(Nav nav, uint8_t shift) {
    struct Scans {
        uint8_t plain, ctrl, alt;
    };
    // Shift has no column of its own: Shift+Up keeps the plain 0x48 and differs in the shift bits
    // alone.
    constexpr Scans kScans[] = {{0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3}, {0x47, 0x77, 0x97},
                                {0x4F, 0x75, 0x9F}, {0x49, 0x84, 0x99}, {0x51, 0x76, 0xA1},
                                {0x48, 0x8D, 0x98}, {0x50, 0x91, 0xA0}, {0x4B, 0x73, 0x9B},
                                {0x4D, 0x74, 0x9D}};
    // Alt+Ins stands in for Shift+Ins, which most terminals keep for pasting.
    if (nav == Nav::Ins && shift == kAlt) return PcKey{0, 0x52, kShiftLeft};
    const Scans& s = kScans[static_cast<int>(nav)];
    const uint8_t scan = (shift & kAlt) ? s.alt : (shift & kCtrl) ? s.ctrl : s.plain;
    return PcKey{0, scan, shift};
}

// A printable ASCII character with Alt: code 0 and the key's scan code.
PcKey AltCharKey(char32_t c, uint8_t shift) {
    // Added here, so callers may pass 0 or just the other modifiers.
    shift |= kAlt;
    // With Alt the digits, minus and equals have codes of their own instead of the key's usual
    // scan code: Alt+2 is 0x78 + 1 = 0x79.
    if (c >= '1' && c <= '9') return PcKey{0, static_cast<uint8_t>(0x78 + (c - '1')), shift};
    if (c == '0') return PcKey{0, 0x81, shift};
    if (c == '-') return PcKey{0, 0x82, shift};
    if (c == '=') return PcKey{0, 0x83, shift};
    // A capital letter implies Shift, which the terminal does not report separately in a plain Esc
    // prefix.
    if (c >= 'A' && c <= 'Z') shift |= kShiftLeft;
    // The bound keeps the index inside the 128 entries of the table.
    return PcKey{0, c < 128 ? kAsciiKeys[c].scan : uint8_t{0}, shift};
}

// The mask keeps the index inside the table; the character code is passed on as it came.
PcKey AsciiKeyOf(uint8_t c) {
    const AsciiKey& k = kAsciiKeys[c & 0x7F];
    return PcKey{c, k.scan, k.shifted ? kShiftLeft : uint8_t{0}};
}

// The key of a single byte below 0x80 other than Esc.
PcKey ControlOrAsciiKey(uint8_t b) {
    switch (b) {
        case 0x0D:
        case 0x0A:  // tmux sends keypad Enter as LF
            return PcKey{0x0D, 0x1C, 0};
        case 0x09:
            return PcKey{0x09, 0x0F, 0};
        case 0x08:
        case 0x7F:
            return PcKey{0x08, 0x0E, 0};
        // NUL gets code 0 with the scan code of the 2 key, the PC's form of Ctrl+2.
        case 0x00:
            return PcKey{0, 0x03, kCtrl};
        // These four codes come from Ctrl with backslash, ], 6 and minus, and carry those keys'
        // scan codes. The letter formula below does not fit them: 0x1F would look up 0x7F, which
        // has no scan code.
        case 0x1C:
            return PcKey{0x1C, 0x2B, kCtrl};
        case 0x1D:
            return PcKey{0x1D, 0x1B, kCtrl};
        case 0x1E:
            return PcKey{0x1E, 0x07, kCtrl};
        case 0x1F:
            return PcKey{0x1F, 0x0C, kCtrl};
        default:
            break;
    }
    // Control codes 1 to 26 stand for the letters in order: 0x11 looks up 'a' + 16 = 'q' and gives
    // scan code 0x10.
    if (b < 0x20) return PcKey{b, kAsciiKeys['a' + b - 1].scan, kCtrl};
    return AsciiKeyOf(b);
}

// Code page 437 byte of a typed Unicode character, 0 when it has none.
uint8_t TypedCp437(char32_t u) {
    if (u == 0x00DF || u == 0x03B2) return 0xE1;  // German sharp s shares the beta glyph
    if (u == 0x00B5 || u == 0x03BC) return 0xE6;
    // The table below ends at 0xFE, so the no-break space has to be matched here.
    if (u == 0x00A0) return 0xFF;
    // Built once, at the first call, and then searched from the front for each character.
    static const std::vector<std::pair<char32_t, uint8_t>> table = [] {
        std::vector<std::pair<char32_t, uint8_t>> t;
        for (int b = 0x80; b <= 0xFE; ++b)
            t.emplace_back(Cp437ToUnicode(static_cast<uint8_t>(b)), b);
        return t;
    }();
    for (const auto& [unicode, byte] : table)
        if (unicode == u) return byte;
    return 0;
}

// A typed character given as a code point with an xterm modifier (modifyOtherKeys, CSI u).
std::optional<PcKey> CodePointKey(char32_t c, uint8_t shift) {
    PcKey key;
    // Esc is not in the ASCII table and ControlOrAsciiKey does not take it, so its scan code is
    // given here.
    if (c == 27) {
        key = PcKey{27, 0x01, 0};
    } else if (c == 13 || c == 9 || c == 8 || c == 127) {
        key = ControlOrAsciiKey(static_cast<uint8_t>(c));
        // Shift+Tab on a PC has no character code, only scan code 0x0F.
        if (c == 9 && (shift & kShiftLeft)) key.code = 0;
    } else if (c >= 0x20 && c < 0x7F) {
        // Alt is handled before Ctrl, so Ctrl+Alt with a character also takes the Alt scan codes
        // and keeps Ctrl in the shift bits.
        if (shift & kAlt) return AltCharKey(c, static_cast<uint8_t>(shift & ~kAlt));
        // Masking with 0x1F makes the control code from either case: Ctrl+Q as 113 gives 0x11.
        // Other characters with Ctrl go on below and keep their own code.
        if ((shift & kCtrl) && IsLetter(c))
            return PcKey{static_cast<uint8_t>(c & 0x1F), kAsciiKeys[c].scan, shift};
        key = AsciiKeyOf(static_cast<uint8_t>(c));
    } else if (const uint8_t b = TypedCp437(c); b != 0) {
        // Which key typed such a character depends on the national layout, so the scan code stays
        // 0.
        key = PcKey{b, 0, 0};
    } else {
        return std::nullopt;
    }
    // Adds the reported modifiers to the Shift that the character itself implies. Alt then clears
    // the code, so Alt+Enter is code 0 with scan code 0x1C.
    key.shift |= shift;
    if (shift & kAlt) key.code = 0;
    return key;
}

// Keypad keys as characters: DECKPAM SS3 finals and the kitty protocol's keypad numbers.
std::optional<PcKey> KeypadKey(char c) {
    // Indexed by digit. The scan code is what tells the keypad's 7 (0x47) from the 7 of the main
    // row (0x08).
    constexpr uint8_t kDigitScans[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (c >= '0' && c <= '9') return PcKey{static_cast<uint8_t>(c), kDigitScans[c - '0'], 0};
    switch (c) {
        case '+':
            return PcKey{0x2B, 0x4E, 0};  // Gray +
        case '-':
            return PcKey{0x2D, 0x4A, 0};  // Gray -
        case '*':
            return PcKey{0x2A, 0x37, 0};
        case '/':
            return PcKey{0x2F, 0x35, 0};
        case '.':
            return PcKey{0x2E, 0x53, 0};
        case ',':
            return PcKey{0x2C, 0x33, 0};
        case '=':
            return PcKey{0x3D, 0x0D, 0};
        case '\r':
            return PcKey{0x0D, 0x1C, 0};
        default:
            return std::nullopt;
    }
}

// xterm and VTE send the keypad's digits in application mode only while NumLock is off, when
// the PC's keypad gives the editing keys.
PcKey NumLockOffKey(int digit, uint8_t shift) {
    // Indexed by digit. The entry for 5 just holds the place, as 5 returns before the lookup.
    constexpr Nav kNav[] = {
        Nav::Ins,   Nav::End,  Nav::Down, Nav::PgDn, Nav::Left, Nav::Left /* 5: none */,
        Nav::Right, Nav::Home, Nav::Up,   Nav::PgUp};
    if (digit == 5) return PcKey{0, 0x4C, shift};
    return NavKey(kNav[digit], shift);
}

// The ten numbers from 57399 are the digits 0 to 9, so 57406 is keypad 7. Modifiers are not
// handled here; ParseCsi adds them to the result. No value means that the number is not one of
// these keypad keys, and ParseCsi then tries it as a code point.
std::optional<PcKey> KittyKeypadKey(int n) {
    if (n >= 57399 && n <= 57408) return KeypadKey(static_cast<char>('0' + n - 57399));
    constexpr char kOthers[] = {'.', '/', '*', '-', '+', '\r', '='};  // 57409 ... 57415
    if (n >= 57409 && n <= 57415) return KeypadKey(kOthers[n - 57409]);
    return std::nullopt;
}

// Maps the number of a sequence ending in '~'. Home and End each have two numbers because
// terminals differ.
std::optional<PcKey> TildeKey(int n, uint8_t shift, bool linuxConsole) {
    switch (n) {
        case 1:
        case 7:
            return NavKey(Nav::Home, shift);
        case 2:
            return NavKey(Nav::Ins, shift);
        case 3:
            return NavKey(Nav::Del, shift);
        case 4:
        case 8:
            return NavKey(Nav::End, shift);
        case 5:
            return NavKey(Nav::PgUp, shift);
        case 6:
            return NavKey(Nav::PgDn, shift);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // The numbering skips 16 and 22, so the offset changes from 10 to 11 after F5: 15 is
            // F5 and 17 is F6.
            return FunctionKey(n - 10, shift);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return FunctionKey(n - 11, shift);
        case 23:
            return FunctionKey(11, shift);
        case 24:
            // Plain F12 stands in for Shift+Ins where a terminal or the console cannot send it.
            if (shift == 0) return PcKey{0, 0x52, kShiftLeft};
            return FunctionKey(12, shift);
        default:
            break;
    }
    if (linuxConsole && shift == 0) {  // the console's F13...F20 are Shift+F1...F8
        // The numbers have gaps at 27 and 30, hence a list and no formula. 29 is at index 3, so it
        // becomes Shift+F4, 0x54 + 3 = 0x57.
        constexpr int kShiftedF[] = {25, 26, 28, 29, 31, 32, 33, 34};
        for (int i = 0; i < 8; ++i)
            if (kShiftedF[i] == n) return FunctionKey(i + 1, kShiftLeft);
    }
    // Numbers such as 99 or 200 give no key, and the caller drops the whole sequence.
    return std::nullopt;
}

// Shared by CSI and SS3 sequences, which use the same final letters for these keys.
std::optional<PcKey> LetterFinalKey(char final, uint8_t shift) {
    switch (final) {
        case 'A':
            return NavKey(Nav::Up, shift);
        case 'B':
            return NavKey(Nav::Down, shift);
        case 'C':
            return NavKey(Nav::Right, shift);
        case 'D':
            return NavKey(Nav::Left, shift);
        case 'H':
            return NavKey(Nav::Home, shift);
        case 'F':
            return NavKey(Nav::End, shift);
        case 'P':
            return FunctionKey(1, shift);
        case 'Q':
            return FunctionKey(2, shift);
        case 'R':
            return FunctionKey(3, shift);
        case 'S':
            return FunctionKey(4, shift);
        default:
            return std::nullopt;
    }
}

// The key of an SS3 sequence ("\eO", an optional modifier number, a final byte).
std::optional<PcKey> Ss3Key(char final, int modifier, bool linuxConsole) {
    const uint8_t shift = ShiftFromModifier(modifier);
    // The console has to come first: its P, Q, R and S are keypad keys, and LetterFinalKey below
    // would take them for F1 to F4. Finals not listed here go on to the common mapping.
    if (linuxConsole) {
        // The console's keypad in application mode, whatever NumLock says: keep digits text.
        if (final >= 'p' && final <= 'y') return KeypadKey(static_cast<char>('0' + final - 'p'));
        switch (final) {
            case 'n':
                return KeypadKey('.');
            case 'l':
                return KeypadKey('+');
            case 'S':
                return KeypadKey('-');
            case 'R':
                return KeypadKey('*');
            case 'Q':
                return KeypadKey('/');
            case 'P':
                return std::nullopt;  // NumLock
            default:
                break;
        }
    }
    if (std::optional<PcKey> key = LetterFinalKey(final, shift)) return key;
    if (final >= 'p' && final <= 'y') return NumLockOffKey(final - 'p', shift);
    switch (final) {
        case 'k':
            return KeypadKey('+');
        case 'm':
            return KeypadKey('-');
        case 'j':
            return KeypadKey('*');
        case 'o':
            return KeypadKey('/');
        case 'l':
            return KeypadKey(',');
        case 'X':
            return KeypadKey('=');
        case 'M':
            return KeypadKey('\r');
        case 'n':
            // Del is the editing key on the keypad's point, in line with the digits, which also
            // count as NumLock off here.
            return NavKey(Nav::Del, shift);
        default:
            return std::nullopt;
    }
}

}  // namespace

// Restarting the wait makes the timeout count from the last byte received, so a sequence that
// arrives in slow pieces is still joined.
void KeyDecoder::Feed(std::string_view bytes) {
    buffer_.append(bytes);
    waited_ = 0;
}

// Time enters the decoder only here. waited_ stops growing once past 1000000, so a long idle time
// cannot overflow it, while clock_ runs on because double clicks are measured with it.
void KeyDecoder::Advance(int milliseconds) {
    if (milliseconds <= 0) return;
    waited_ = waited_ > 1000000 ? waited_ : waited_ + milliseconds;
    clock_ += milliseconds;
}

// Also true while the buffer holds just an unfinished sequence, so it does not promise that
// NextEvent returns something.
bool KeyDecoder::Pending() const { return !buffer_.empty(); }

// Returns at most one event and leaves the bytes behind it for the next call. Dropped sequences
// are skipped on the way.
std::optional<InputEvent> KeyDecoder::NextEvent() {
    size_t pos = 0;
    std::optional<InputEvent> result;
    while (pos < buffer_.size() && !result) {
        InputEvent event;
        // ParseAt works on a copy, so an incomplete sequence leaves pos at its first byte.
        size_t next = pos;
        Parse parse = ParseAt(next, event, false);
        if (parse == Parse::Incomplete) {
            // Leaving the loop keeps the unfinished bytes in the buffer for a later Feed or
            // Advance.
            if (waited_ < kEscTimeout) break;
            // The second try must end the sequence one way or another; since it consumes at least
            // one byte, the loop cannot stall.
            next = pos;
            parse = ParseAt(next, event, true);
        }
        pos = next;
        if (parse == Parse::Event) result = event;
    }
    // Removes the event's bytes together with everything dropped before them.
    buffer_.erase(0, pos);
    return result;
}

// Mouse events met on the way are discarded, so a caller that wants them has to use NextEvent.
std::optional<PcKey> KeyDecoder::Next() {
    while (std::optional<InputEvent> event = NextEvent())
        if (event->kind == InputEvent::Kind::Key) return event->key;
    return std::nullopt;
}

// Incomplete is returned only when the sequence runs to the end of the buffer; with timedOut
// every parse consumes at least one byte.
KeyDecoder::Parse KeyDecoder::ParseAt(size_t& pos, InputEvent& event, bool timedOut) {
    if (static_cast<uint8_t>(buffer_[pos]) == kEsc) return ParseEscape(pos, event, timedOut);
    const Parse parse = ParseText(pos, event);
    if (parse == Parse::Incomplete && timedOut) {
        pos = buffer_.size();  // a cut UTF-8 character
        return Parse::Dropped;
    }
    return parse;
}

KeyDecoder::Parse KeyDecoder::ParseEscape(size_t& pos, InputEvent& event, bool timedOut) {
    // Esc as the last byte may be the key or the start of a sequence; only time decides between
    // them.
    if (pos + 1 >= buffer_.size()) {
        if (!timedOut) return Parse::Incomplete;
        ++pos;
        event = KeyEvent(PcKey{27, 0x01, 0});
        return Parse::Event;
    }
    const auto next = static_cast<uint8_t>(buffer_[pos + 1]);
    if (next == '[' || next == 'O') {
        // pos moves only when the parse finishes, so the timeout handling below still finds it at
        // the Esc.
        size_t p = pos;
        const Parse parse = next == '[' ? ParseCsi(p, event) : ParseSs3(p, event);
        if (parse != Parse::Incomplete) {
            pos = p;
            return parse;
        }
        if (!timedOut) return Parse::Incomplete;
        if (pos + 2 == buffer_.size()) {  // nothing followed: Alt+[ or Alt+O
            pos += 2;
            event = KeyEvent(AltCharKey(next, 0));
            return Parse::Event;
        }
        // A sequence cut off in the middle is thrown away whole; otherwise its parameters would
        // show up as typed text.
        pos = buffer_.size();
        return Parse::Dropped;
    }
    if (next == kEsc || next >= 0x80) {  // Esc, then a key of its own
        // Only the first Esc is consumed. Esc Esc [ A thus gives the Esc key and then, from the
        // next parse, Up.
        ++pos;
        event = KeyEvent(PcKey{27, 0x01, 0});
        return Parse::Event;
    }
    pos += 2;
    if (next == '\t') {  // the Linux console's Shift+Tab
        event = KeyEvent(PcKey{0, 0x0F, kShiftLeft});
    } else if (next >= 0x20 && next < 0x7F) {
        event = KeyEvent(AltCharKey(next, 0));
    } else {
        // Alt with a control key keeps the key's scan code and loses its character: Esc CR becomes
        // Alt+Enter, code 0 and scan code 0x1C.
        PcKey key = ControlOrAsciiKey(next);
        key.code = 0;
        key.shift |= kAlt;
        event = KeyEvent(key);
    }
    return Parse::Event;
}

// Starts with pos at the Esc and leaves it there when the result is Incomplete. Otherwise pos ends
// behind the sequence, or on the byte that broke it.
KeyDecoder::Parse KeyDecoder::ParseCsi(size_t& pos, InputEvent& event) {
    const size_t size = buffer_.size();
    size_t i = pos + 2;
    if (i >= size) return Parse::Incomplete;
    if (buffer_[i] == '[') {  // Linux console F1...F5
        if (i + 1 >= size) return Parse::Incomplete;
        const char c = buffer_[i + 1];
        // Set before the range check, so an unknown letter is swallowed with its sequence.
        pos = i + 2;
        if (c < 'A' || c > 'E') return Parse::Dropped;
        event = KeyEvent(FunctionKey(c - 'A' + 1, 0));
        return Parse::Event;
    }
    if (buffer_[i] == 'M') {  // legacy mouse report: three bytes of 32 + value
        if (i + 3 >= size) return Parse::Incomplete;
        const int bits = static_cast<uint8_t>(buffer_[i + 1]) - 32;
        const int column = static_cast<uint8_t>(buffer_[i + 2]) - 32;
        const int row = static_cast<uint8_t>(buffer_[i + 3]) - 32;
        pos = i + 4;
        if (bits < 0 || column < 1 || row < 1) return Parse::Dropped;
        // This format reports a release as button value 3 without saying which button. With bit 32
        // set, as in 35, the same low bits mean movement with no button held.
        const bool release = (bits & 3) == 3 && (bits & (32 | 64)) == 0;
        // The button of the last press stands in for the one that the release does not name.
        event = Mouse(release ? legacyButton_ : bits, column, row, release);
        // Wheel and movement reports must not replace the remembered button, or the next release
        // would name the wrong one.
        if (!release && (bits & (32 | 64)) == 0) legacyButton_ = bits & 3;
        return Parse::Event;
    }
    char prefix = 0;
    if (buffer_[i] >= 0x3C && buffer_[i] <= 0x3F) prefix = buffer_[i++];
    std::vector<int> params;
    // -1 marks an empty parameter, so that it can be told from a written 0.
    int value = -1;
    bool subParameter = false;
    for (; i < size; ++i) {
        const auto c = static_cast<uint8_t>(buffer_[i]);
        if (c >= '0' && c <= '9') {
            // Digits after a colon are skipped and the main value stays: 113:81 counts as 113.
            if (!subParameter) value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // Capped after each digit, so the next step reaches at most 1000009 and a long run of
            // digits cannot overflow.
            if (value > 100000) value = 100000;
        } else if (c == ';') {
            params.push_back(value);
            value = -1;
            subParameter = false;
        } else if (c == ':') {
            subParameter = true;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes: keep scanning to the final byte
        } else {
            break;
        }
    }
    if (i >= size) return Parse::Incomplete;
    const auto final = static_cast<uint8_t>(buffer_[i]);
    pos = i + 1;
    if (final < 0x40 || final > 0x7E) {  // broken sequence: drop it, keep the byte
        // In Esc [ 1 2 followed by 0x03 the first four bytes go, and 0x03 is then read as Ctrl+C.
        pos = i;
        return Parse::Dropped;
    }
    // The last parameter has no semicolon behind it. A sequence without parameters gets one empty
    // entry here.
    params.push_back(value);
    // Gives the fallback for missing and for empty parameters alike.
    auto param = [&](size_t n, int fallback) {
        return n < params.size() && params[n] >= 0 ? params[n] : fallback;
    };

    // SGR mouse report: <0;10;5M is button 0 pressed at column 10, row 5. A final m is the
    // release, and it names its button, so legacyButton_ is not needed.
    if (prefix == '<') {
        if ((final != 'M' && final != 'm') || params.size() != 3) return Parse::Dropped;
        const int bits = param(0, 0), column = param(1, 1), row = param(2, 1);
        if (column < 1 || row < 1) return Parse::Dropped;
        event = Mouse(bits, column, row, final == 'm');
        return Parse::Event;
    }
    if (prefix != 0) return Parse::Dropped;  // replies to queries, never keys

    std::optional<PcKey> key;
    // The modifier is the second parameter: 1;5D has 5, so Ctrl+Left. Without one the fallback 1
    // means no modifier.
    const uint8_t shift = ShiftFromModifier(param(1, 1));
    if (final == '~') {
        const int n = param(0, 0);
        if (n == 27 && params.size() >= 3)  // modifyOtherKeys
            key = CodePointKey(static_cast<char32_t>(param(2, 0)), ShiftFromModifier(param(1, 1)));
        else
            key = TildeKey(n, shift, linuxConsole_);
    } else if (final == 'u') {  // kitty keyboard protocol and tmux's extended keys
        const int n = param(0, 0);
        key = KittyKeypadKey(n);
        // From 57344 on, the start of Unicode's private use area, the numbers stand for special
        // keys and not characters; those that KittyKeypadKey does not know are dropped.
        if (!key && n < 57344) key = CodePointKey(static_cast<char32_t>(n), shift);
        // Needed for the keypad keys, which come back without modifiers. CodePointKey has already
        // set the same bits.
        if (key) key->shift |= shift;
    } else if (final == 'Z') {
        // The final Z itself means Shift+Tab, so Shift is set even when no modifier is sent.
        key = PcKey{0, 0x0F, static_cast<uint8_t>(shift | kShiftLeft)};
    } else {
        key = LetterFinalKey(static_cast<char>(final), shift);
    }
    if (!key) return Parse::Dropped;
    event = KeyEvent(*key);
    return Parse::Event;
}

KeyDecoder::Parse KeyDecoder::ParseSs3(size_t& pos, InputEvent& event) {
    const size_t size = buffer_.size();
    size_t i = pos + 2;
    int modifier = 0;
    // At most three digits count as the modifier, so O3Q is Alt+F2. A fourth digit would be taken
    // as the final byte, which gives no key.
    while (i < size && buffer_[i] >= '0' && buffer_[i] <= '9' && i < pos + 5)
        modifier = modifier * 10 + (buffer_[i++] - '0');
    if (i >= size) return Parse::Incomplete;
    const char final = buffer_[i];
    pos = i + 1;
    const std::optional<PcKey> key = Ss3Key(final, modifier, linuxConsole_);
    if (!key) return Parse::Dropped;
    event = KeyEvent(*key);
    return Parse::Event;
}

KeyDecoder::Parse KeyDecoder::ParseText(size_t& pos, InputEvent& event) {
    const auto lead = static_cast<uint8_t>(buffer_[pos]);
    if (lead < 0x80) {
        ++pos;
        event = KeyEvent(ControlOrAsciiKey(lead));
        return Parse::Event;
    }
    int length = 0;
    char32_t u = 0;
    // Lead bytes that cannot start valid UTF-8 (0xC0, 0xC1, 0xF5 and above) and stray continuation
    // bytes keep length 0 and are dropped one at a time.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, u = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, u = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, u = lead & 0x07;
    if (length == 0) {  // not UTF-8
        ++pos;
        return Parse::Dropped;
    }
    for (int k = 1; k < length; ++k) {
        if (pos + k >= buffer_.size()) return Parse::Incomplete;
        const auto c = static_cast<uint8_t>(buffer_[pos + k]);
        if ((c & 0xC0) != 0x80) {
            // Stops at the offending byte without consuming it, so a plain letter after a broken
            // character is still read.
            pos += k;
            return Parse::Dropped;
        }
        u = (u << 6) | (c & 0x3F);
    }
    pos += length;
    // For 0xC3 0xA4 the loop has built 3 * 64 + 0x24 = U+00E4, which becomes byte 0x84 with scan
    // code 0.
    if (const uint8_t b = TypedCp437(u); b != 0) {
        event = KeyEvent(PcKey{b, 0, 0});
        return Parse::Event;
    }
    // xterm's default Meta sets bit 7 of the character (Alt+X arrives as U+00F8). Taken as
    // Alt only where the character has no code page 437 form, so typed umlauts stay text.
    const char32_t low = u & 0x7F;
    // U+00F8 without its top bit is 0x78, 'x', hence Alt+X. Other low characters are not taken as
    // Alt.
    if (u >= 0xA0 && u <= 0xFF && (IsLetter(low) || (low >= '0' && low <= '9'))) {
        event = KeyEvent(AltCharKey(low, 0));
        return Parse::Event;
    }
    return Parse::Dropped;
}

InputEvent KeyDecoder::Mouse(int bits, int column, int row, bool release) {
    InputEvent event;
    event.kind = InputEvent::Kind::Mouse;
    MouseEvent& m = event.mouse;
    m.column = column;
    m.row = row;
    // The low two bits are the button; the modifier bits of the report are ignored.
    m.button = bits & 3;
    // The wheel is tested first and movement before release, because both also carry low bits that
    // would otherwise look like a button. 64 is wheel up, 65 wheel down.
    if (bits & 64) {
        m.kind = (bits & 1) ? MouseEvent::Kind::WheelDown : MouseEvent::Kind::WheelUp;
        m.button = 0;
    } else if (bits & 32) {
        m.kind = MouseEvent::Kind::Move;
    } else if (release) {
        m.kind = MouseEvent::Kind::Up;
    } else {
        m.kind = MouseEvent::Kind::Down;
        // A double click needs the same button and cell as the remembered press and a gap of at
        // most kDoubleClickTime, measured on clock_. Releases and movement in between do not
        // disturb it.
        if (m.button == lastClickButton_ && column == lastClickColumn_ && row == lastClickRow_ &&
            clock_ - lastClickTime_ <= kDoubleClickTime) {
            m.doubleClick = true;
            lastClickTime_ = -1000000;  // a third press starts afresh
        } else {
            lastClickTime_ = clock_;
            lastClickColumn_ = column;
            lastClickRow_ = row;
            lastClickButton_ = m.button;
        }
    }
    return event;
}

}  // namespace zeb::os
