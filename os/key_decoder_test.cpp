// key_decoder_test.cpp — recorded terminal sequences to PC keys, Esc timing, mouse reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/keyboard.h"

namespace zeb::os {
namespace {

// Feeds byte strings, written as terminals send them, to KeyDecoder and compares the resulting
// keys and mouse events. DecodeAll runs a whole string past the Esc timeout, ExpectKeys does this
// for a table of cases and also replays each one cut in two, and MouseEvents collects reports from
// a decoder that the test keeps. Time passes only through Advance, so the tests control it exactly
// and do not sleep.
constexpr uint8_t kShift = kShiftLeft;

// Uses a new decoder for each call, so no mouse or timeout state carries over. Mouse events would
// go unnoticed, as Next skips them.
std::vector<PcKey> DecodeAll(std::string_view bytes, bool linuxConsole = false) {
    KeyDecoder decoder;
    decoder.SetLinuxConsole(linuxConsole);
    decoder.Feed(bytes);
    // Has to follow Feed, which resets the wait. Without it a trailing Esc or an unfinished
    // sequence would stay in the buffer.
    decoder.Advance(kEscTimeout);
    std::vector<PcKey> keys;
    while (std::optional<PcKey> key = decoder.Next()) keys.push_back(*key);
    return keys;
}

// bytes is a C string, so a sequence that contains a NUL byte cannot be put in a table.
struct Case {
    const char* name;
    const char* bytes;
    PcKey key;
};

// Runs each case whole and then split. A sequence that needs the timeout to become a key, such as
// Esc [ for Alt+[, does not fit in these tables, because the split runs do not advance the time.
void ExpectKeys(const std::vector<Case>& cases, bool linuxConsole) {
    for (const Case& c : cases) {
        // Puts the case name into failure messages, which otherwise show just the codes.
        SCOPED_TRACE(c.name);
        const std::vector<PcKey> keys = DecodeAll(c.bytes, linuxConsole);
        // Guards the access to keys[0]. A wrong count leaves the function, so the cases after it
        // are not run.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0], c.key);
        // The same bytes split at every position give the same key.
        const std::string bytes = c.bytes;
        // Starts at 1 and ends before the full length, so both parts hold at least one byte; cases
        // of a single byte skip the loop.
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            KeyDecoder decoder;
            decoder.SetLinuxConsole(linuxConsole);
            decoder.Feed(bytes.substr(0, cut));
            // No time has passed, so even a cut right after the Esc must not yield the Esc key.
            EXPECT_FALSE(decoder.Next().has_value()) << "cut " << cut;
            decoder.Feed(bytes.substr(cut));
            // Must decode at once, without Advance: a complete sequence does not wait for the
            // timeout.
            EXPECT_EQ(decoder.Next(), c.key) << "cut " << cut;
        }
    }
}

// xterm, VTE, tmux (send-keys and through a client), Konsole, Windows Terminal.
TEST(KeyDecoder, RecordedSequencesOfTerminalEmulators) {
    // Several rows give one key in different encodings: Ctrl+F2 comes as Esc [1;5Q and as Esc O5Q,
    // and both must be 0x5E + 1 = 0x5F. The literals for Alt+2 and Alt+0 are split because a hex
    // escape takes in all hex digits that follow it.
    ExpectKeys(
        {
            {"F1", "\x1bOP", {0, 0x3B}},
            {"F2", "\x1bOQ", {0, 0x3C}},
            {"F3", "\x1bOR", {0, 0x3D}},
            {"F4", "\x1bOS", {0, 0x3E}},
            {"F5", "\x1b[15~", {0, 0x3F}},
            {"F6", "\x1b[17~", {0, 0x40}},
            {"F7", "\x1b[18~", {0, 0x41}},
            {"F8", "\x1b[19~", {0, 0x42}},
            {"F9", "\x1b[20~", {0, 0x43}},
            {"F10", "\x1b[21~", {0, 0x44}},
            {"F11", "\x1b[23~", {0, 0x85}},
            {"F1 old xterm", "\x1b[11~", {0, 0x3B}},
            {"F3 kitty", "\x1b[13~", {0, 0x3D}},
            {"Alt+F1", "\x1b[1;3P", {0, 0x68, kAlt}},
            {"Alt+F2", "\x1b[1;3Q", {0, 0x69, kAlt}},
            {"Alt+F3", "\x1b[1;3R", {0, 0x6A, kAlt}},
            {"Alt+F4", "\x1b[1;3S", {0, 0x6B, kAlt}},
            {"Alt+F5", "\x1b[15;3~", {0, 0x6C, kAlt}},
            {"Alt+F6", "\x1b[17;3~", {0, 0x6D, kAlt}},
            {"Alt+F7", "\x1b[18;3~", {0, 0x6E, kAlt}},
            {"Alt+F8", "\x1b[19;3~", {0, 0x6F, kAlt}},
            {"Alt+F9", "\x1b[20;3~", {0, 0x70, kAlt}},
            {"Alt+F10", "\x1b[21;3~", {0, 0x71, kAlt}},
            {"Alt+F2 Konsole", "\x1bO3Q", {0, 0x69, kAlt}},
            {"Ctrl+F2", "\x1b[1;5Q", {0, 0x5F, kCtrl}},
            {"Ctrl+F2 Konsole", "\x1bO5Q", {0, 0x5F, kCtrl}},
            {"Ctrl+F5", "\x1b[15;5~", {0, 0x62, kCtrl}},
            {"Ctrl+F6", "\x1b[17;5~", {0, 0x63, kCtrl}},
            {"Ctrl+F7", "\x1b[18;5~", {0, 0x64, kCtrl}},
            {"Ctrl+F8", "\x1b[19;5~", {0, 0x65, kCtrl}},
            {"Ctrl+F9", "\x1b[20;5~", {0, 0x66, kCtrl}},
            {"Ctrl+F10", "\x1b[21;5~", {0, 0x67, kCtrl}},
            {"Shift+F4", "\x1b[1;2S", {0, 0x57, kShift}},
            {"Shift+F4 Konsole", "\x1bO2S", {0, 0x57, kShift}},
            {"Shift+F5", "\x1b[15;2~", {0, 0x58, kShift}},
            {"Shift+F6", "\x1b[17;2~", {0, 0x59, kShift}},
            {"Shift+F7", "\x1b[18;2~", {0, 0x5A, kShift}},
            {"Shift+F8", "\x1b[19;2~", {0, 0x5B, kShift}},
            {"Shift+F9", "\x1b[20;2~", {0, 0x5C, kShift}},
            {"Shift+F10", "\x1b[21;2~", {0, 0x5D, kShift}},
            {"Shift+F11", "\x1b[23;2~", {0, 0x87, kShift}},
            {"Ctrl+Shift+F5", "\x1b[15;6~", {0, 0x62, kCtrl | kShift}},
            {"Ins", "\x1b[2~", {0, 0x52}},
            {"Shift+Ins tmux", "\x1b[2;2~", {0, 0x52, kShift}},
            {"Ctrl+Ins", "\x1b[2;5~", {0, 0x92, kCtrl}},
            {"Del", "\x1b[3~", {0, 0x53}},
            {"Shift+Del", "\x1b[3;2~", {0, 0x53, kShift}},
            {"PgUp", "\x1b[5~", {0, 0x49}},
            {"PgDn", "\x1b[6~", {0, 0x51}},
            {"Home xterm", "\x1b[H", {0, 0x47}},
            {"End xterm", "\x1b[F", {0, 0x4F}},
            {"Home DECCKM", "\x1bOH", {0, 0x47}},
            {"End DECCKM", "\x1bOF", {0, 0x4F}},
            {"Home tmux", "\x1b[1~", {0, 0x47}},
            {"End tmux", "\x1b[4~", {0, 0x4F}},
            {"Home rxvt", "\x1b[7~", {0, 0x47}},
            {"End rxvt", "\x1b[8~", {0, 0x4F}},
            {"Ctrl+Home", "\x1b[1;5H", {0, 0x77, kCtrl}},
            {"Up", "\x1b[A", {0, 0x48}},
            {"Down", "\x1b[B", {0, 0x50}},
            {"Right", "\x1b[C", {0, 0x4D}},
            {"Left", "\x1b[D", {0, 0x4B}},
            {"Up DECCKM", "\x1bOA", {0, 0x48}},
            {"Left DECCKM", "\x1bOD", {0, 0x4B}},
            {"Ctrl+Left", "\x1b[1;5D", {0, 0x73, kCtrl}},
            {"Shift+Up", "\x1b[1;2A", {0, 0x48, kShift}},
            {"Gray + keypad mode", "\x1bOk", {0x2B, 0x4E}},
            {"Gray - keypad mode", "\x1bOm", {0x2D, 0x4A}},
            {"KP * keypad mode", "\x1bOj", {0x2A, 0x37}},
            {"KP / keypad mode", "\x1bOo", {0x2F, 0x35}},
            {"KP 7 keypad mode, NumLock off", "\x1bOw", {0, 0x47}},
            {"KP 2 keypad mode, NumLock off", "\x1bOr", {0, 0x50}},
            {"KP 0 keypad mode, NumLock off", "\x1bOp", {0, 0x52}},
            {"KP 5 keypad mode, NumLock off", "\x1bOu", {0, 0x4C}},
            {"KP . keypad mode, NumLock off", "\x1bOn", {0, 0x53}},
            {"KP 7 kitty", "\x1b[57406u", {'7', 0x47}},
            {"KP Enter keypad mode", "\x1bOM", {0x0D, 0x1C}},
            {"main +", "+", {0x2B, 0x0D, kShift}},
            {"main -", "-", {0x2D, 0x0C}},
            {"Enter", "\r", {0x0D, 0x1C}},
            {"KP Enter tmux", "\n", {0x0D, 0x1C}},
            {"Space", " ", {0x20, 0x39}},
            {"Tab", "\t", {0x09, 0x0F}},
            {"Shift+Tab", "\x1b[Z", {0, 0x0F, kShift}},
            {"Shift+Tab tmux extended", "\x1b[27;2;9~", {0, 0x0F, kShift}},
            {"Backspace", "\x7f", {0x08, 0x0E}},
            {"Backspace ^H", "\x08", {0x08, 0x0E}},
            {"Alt+X", "\x1bx", {0, 0x2D, kAlt}},
            {"Alt+X xterm 8-bit", "\xc3\xb8", {0, 0x2D, kAlt}},
            {"Alt+X modifyOtherKeys", "\x1b[27;3;120~", {0, 0x2D, kAlt}},
            {"Alt+O", "\x1bo", {0, 0x18, kAlt}},
            {"Alt+2",
             "\x1b"
             "2",
             {0, 0x79, kAlt}},
            {"Alt+0",
             "\x1b"
             "0",
             {0, 0x81, kAlt}},
            {"Ctrl+Q", "\x11", {0x11, 0x10, kCtrl}},
            {"Ctrl+Q modifyOtherKeys", "\x1b[27;5;113~", {0x11, 0x10, kCtrl}},
            {"Ctrl+Q CSI u", "\x1b[113;5u", {0x11, 0x10, kCtrl}},
            {"Ctrl+Enter CSI u", "\x1b[13;5u", {0x0D, 0x1C, kCtrl}},
            {"Esc kitty", "\x1b[27u", {27, 0x01}},
            {"Gray + kitty", "\x1b[57413u", {0x2B, 0x4E}},
            {"Gray - kitty", "\x1b[57412u", {0x2D, 0x4A}},
            {"letter", "a", {'a', 0x1E}},
            {"capital", "Q", {'Q', 0x10, kShift}},
            {"umlaut", "\xc3\xa4", {0x84, 0}},
            {"sharp s", "\xc3\x9f", {0xE1, 0}},
            {"box drawing", "\xe2\x95\x94", {0xC9, 0}},
        },
        false);
}

TEST(KeyDecoder, LinuxConsoleSequences) {
    // The flag changes the meaning of shared bytes: Esc O w is the character 7 here but Home in
    // the table for terminal emulators, which counts NumLock as off.
    ExpectKeys(
        {
            {"F1", "\x1b[[A", {0, 0x3B}},
            {"F5", "\x1b[[E", {0, 0x3F}},
            {"F6", "\x1b[17~", {0, 0x40}},
            {"Shift+F1 (F13)", "\x1b[25~", {0, 0x54, kShift}},
            {"Shift+F4 (F16)", "\x1b[29~", {0, 0x57, kShift}},
            {"Shift+F8 (F20)", "\x1b[34~", {0, 0x5B, kShift}},
            {"Gray + keypad mode", "\x1bOl", {0x2B, 0x4E}},
            {"Gray - keypad mode", "\x1bOS", {0x2D, 0x4A}},
            {"KP * keypad mode", "\x1bOR", {0x2A, 0x37}},
            {"KP / keypad mode", "\x1bOQ", {0x2F, 0x35}},
            {"KP 7 keypad mode", "\x1bOw", {'7', 0x47}},
            {"KP . keypad mode", "\x1bOn", {'.', 0x53}},
            {"Shift+Tab console-setup", "\x1b\t", {0, 0x0F, kShift}},
            {"Home", "\x1b[1~", {0, 0x47}},
            {"Alt+X", "\x1bx", {0, 0x2D, kAlt}},
        },
        true);
    // Outside the console the same SS3 bytes are F2 to F4 and F13 means nothing.
    EXPECT_EQ(DecodeAll("\x1bOS"), (std::vector<PcKey>{{0, 0x3E}}));
    // 25 lies outside the numbers TildeKey maps for other terminals, so the sequence is dropped
    // and leaves no text behind.
    EXPECT_TRUE(DecodeAll("\x1b[25~").empty());
}

TEST(KeyDecoder, AlternativesForShiftInsKeepTheOriginal) {
    // All three alternatives must give this key exactly, with the shift bits of Shift and not
    // those of the key really pressed.
    const PcKey shiftIns{0, 0x52, kShift};
    EXPECT_EQ(DecodeAll("\x1b[2;2~"), std::vector<PcKey>{shiftIns});
    EXPECT_EQ(DecodeAll("\x1b[2;3~"), std::vector<PcKey>{shiftIns});  // Alt+Ins
    EXPECT_EQ(DecodeAll("\x1b[24~"), std::vector<PcKey>{shiftIns});   // F12
    // Only F12 without modifiers is replaced. With Shift it stays a function key, 0x87 + 1 = 0x88.
    EXPECT_EQ(DecodeAll("\x1b[24;2~"), (std::vector<PcKey>{{0, 0x88, kShift}}));
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder keys;
    keys.Feed("\x1b");
    EXPECT_FALSE(keys.Next());
    // The Esc is held back and not lost: it still counts as pending input.
    EXPECT_TRUE(keys.Pending());
    // Tests the limit from both sides. One unit short gives nothing, and the last unit makes the
    // wait equal to kEscTimeout, which is enough; separate calls add up.
    keys.Advance(kEscTimeout - 1);
    EXPECT_FALSE(keys.Next());
    keys.Advance(1);
    EXPECT_EQ(keys.Next(), (PcKey{.code = 27, .scan = 1}));
    // Once returned, the key must also be gone from the buffer, or it would come out again.
    EXPECT_FALSE(keys.Pending());
}

TEST(KeyDecoder, BytesAfterEscWithinTheTimeoutMakeOneKey) {
    KeyDecoder keys;
    keys.Feed("\x1b");
    // The wait ends one unit before the Esc would count as a key of its own.
    keys.Advance(kEscTimeout - 1);
    keys.Feed("OP");  // F1 whose bytes arrived split
    EXPECT_EQ(keys.Next(), (PcKey{0, 0x3B}));
    // A timeout restarts with every new byte.
    keys.Feed("\x1b[1");
    keys.Advance(kEscTimeout - 1);
    keys.Feed("5;5");
    // Both waits together exceed the timeout, but the bytes between them restarted it, so the
    // sequence is still open.
    keys.Advance(kEscTimeout - 1);
    EXPECT_FALSE(keys.Next());
    keys.Feed("~");
    // The three pieces join to Esc [15;5~, which is Ctrl+F5: 0x5E + 4 = 0x62.
    EXPECT_EQ(keys.Next(), (PcKey{0, 0x62, kCtrl}));
}

TEST(KeyDecoder, EscPrefixesThatTimeOut) {
    EXPECT_EQ(DecodeAll("\x1b["), (std::vector<PcKey>{{0, 0x1A, kAlt}}));           // Alt+[
    // The capital letter adds Shift, unlike Esc with a small o.
    EXPECT_EQ(DecodeAll("\x1bO"), (std::vector<PcKey>{{0, 0x18, kAlt | kShift}}));  // Alt+O
    EXPECT_TRUE(DecodeAll("\x1b[1;").empty());  // a cut sequence never becomes text
    // The first Esc is decided by the byte behind it, the second by the timeout.
    EXPECT_EQ(DecodeAll("\x1b\x1b"), (std::vector<PcKey>{{27, 1}, {27, 1}}));
    // The second Esc must stay available as the start of the sequence for Up.
    EXPECT_EQ(DecodeAll("\x1b\x1b[A"), (std::vector<PcKey>{{27, 1}, {0, 0x48}}));
    // Enter with Alt loses its character code 0x0D and keeps scan code 0x1C.
    EXPECT_EQ(DecodeAll("\x1b\r"), (std::vector<PcKey>{{0, 0x1C, kAlt}}));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWholly) {
    // Each string here ends in an ordinary key, which shows that the drop stops exactly at the end
    // of the sequence. The question mark makes this one a reply, and its final byte is the c.
    EXPECT_EQ(DecodeAll("\x1b[?1;2cx"), (std::vector<PcKey>{{'x', 0x2D}}));  // a DA1 reply
    // Two unknown numbers in a row: one call of Next has to skip both before it reaches the y.
    EXPECT_EQ(DecodeAll("\x1b[99~\x1b[200~y"), (std::vector<PcKey>{{'y', 0x15}}));
    // z lies just past the keypad finals p to y, so it is dropped with its prefix.
    EXPECT_EQ(DecodeAll("\x1bOzq"), (std::vector<PcKey>{{'q', 0x10}}));
    // Neither byte can start a character, so each is dropped alone and the z survives.
    EXPECT_EQ(DecodeAll("\xff\x80z"), (std::vector<PcKey>{{'z', 0x2C}}));  // not UTF-8
    // 0x03 cannot be part of the sequence: it breaks it off and still counts as Ctrl+C.
    EXPECT_EQ(DecodeAll("\x1b[12\x03"), (std::vector<PcKey>{{0x03, 0x2E, kCtrl}}));
}

TEST(KeyDecoder, EightBitMetaOnlyWhereNoCodePage437CharacterExists) {
    // U+00EF is both xterm's Alt+O and the typed i with diaeresis: it stays text.
    EXPECT_EQ(DecodeAll("\xc3\xaf"), (std::vector<PcKey>{{0x8B, 0}}));
    // U+00F5 has no code page 437 byte; without its top bit it is 0x75, 'u', with scan code 0x16.
    EXPECT_EQ(DecodeAll("\xc3\xb5"), (std::vector<PcKey>{{0, 0x16, kAlt}}));  // Alt+U
    // U+00D8 becomes 0x58, a capital X, so Shift is reported along with Alt.
    EXPECT_EQ(DecodeAll("\xc3\x98"), (std::vector<PcKey>{{0, 0x2D, kAlt | kShift}}));
}

// Takes the decoder by reference because the remembered press and the clock must last from one
// call to the next. It does not advance the time itself.
std::vector<MouseEvent> MouseEvents(KeyDecoder& decoder, std::string_view bytes) {
    decoder.Feed(bytes);
    std::vector<MouseEvent> events;
    while (std::optional<InputEvent> event = decoder.NextEvent()) {
        // A key among the reports fails the test, but the loop goes on and collects the rest.
        EXPECT_EQ(event->kind, InputEvent::Kind::Mouse);
        events.push_back(event->mouse);
    }
    return events;
}

TEST(KeyDecoder, SgrMouseReports) {
    using K = MouseEvent::Kind;
    KeyDecoder decoder;
    // A drag with the first button: press, two movements (32 added to the button) and the release,
    // marked by the small m.
    const std::vector<MouseEvent> drag =
        MouseEvents(decoder, "\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<32;12;5M\x1b[<0;12;5m");
    // The entries are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(drag.size(), 4u);
    EXPECT_EQ(drag[0].kind, K::Down);
    EXPECT_EQ(drag[0].column, 10);
    EXPECT_EQ(drag[0].row, 5);
    EXPECT_EQ(drag[1].kind, K::Move);
    EXPECT_EQ(drag[2].column, 12);
    EXPECT_EQ(drag[3].kind, K::Up);
    EXPECT_EQ(drag[3].column, 12);

    // Moves the clock on between the drag and the unrelated click that follows.
    decoder.Advance(1000);
    const std::vector<MouseEvent> other =
        MouseEvents(decoder, "\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<64;40;12M\x1b[<65;40;12M");
    ASSERT_EQ(other.size(), 4u);
    EXPECT_EQ(other[0].button, 2);
    // The press differs from the remembered one in button and cell, so it cannot be the second
    // half of a double click.
    EXPECT_FALSE(other[0].doubleClick);
    // 64 and 65 differ in the lowest bit, which gives the direction of the wheel.
    EXPECT_EQ(other[2].kind, K::WheelUp);
    EXPECT_EQ(other[3].kind, K::WheelDown);
    EXPECT_EQ(other[3].row, 12);
}

TEST(KeyDecoder, DoubleClickNeedsTheSameCellAndButtonInTime) {
    // A press and its release; index 0 below is the press, the event that carries the double click
    // flag.
    const char* click = "\x1b[<0;10;5M\x1b[<0;10;5m";
    KeyDecoder decoder;
    EXPECT_FALSE(MouseEvents(decoder, click)[0].doubleClick);
    // Exactly the limit still counts, since the comparison includes it.
    decoder.Advance(kDoubleClickTime);
    EXPECT_TRUE(MouseEvents(decoder, click)[0].doubleClick);
    decoder.Advance(10);
    EXPECT_FALSE(MouseEvents(decoder, click)[0].doubleClick);  // a third press starts afresh

    // The third press was remembered as a new first one, so the time now runs from there, and one
    // unit over the limit is too much.
    decoder.Advance(kDoubleClickTime + 1);  // too late
    EXPECT_FALSE(MouseEvents(decoder, click)[0].doubleClick);
    decoder.Advance(10);
    // From here on presses come without releases, which the double click test does not need. Each
    // failed match becomes the press that the next one is compared with.
    EXPECT_FALSE(MouseEvents(decoder, "\x1b[<0;11;5M")[0].doubleClick);  // another cell
    decoder.Advance(10);
    EXPECT_FALSE(MouseEvents(decoder, "\x1b[<2;11;5M")[0].doubleClick);  // another button
    decoder.Advance(10);
    // Button and cell now equal those of the press just before, which proves that it was
    // remembered although it was no double click itself.
    EXPECT_TRUE(MouseEvents(decoder, "\x1b[<2;11;5M")[0].doubleClick);
}

TEST(KeyDecoder, LegacyMouseReports) {
    KeyDecoder decoder;
    // Each value is sent as a character 32 higher. The first literal is made a std::string so that
    // the plus signs join text instead of moving a pointer.
    const std::vector<MouseEvent> events =
        MouseEvents(decoder, std::string("\x1b[M") + char(32 + 2) + char(32 + 10) + char(32 + 5) +
                                 "\x1b[M" + char(32 + 3) + char(32 + 11) + char(32 + 5));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, MouseEvent::Kind::Down);
    EXPECT_EQ(events[0].button, 2);
    EXPECT_EQ(events[0].column, 10);
    EXPECT_EQ(events[1].kind, MouseEvent::Kind::Up);
    // The release report itself says only 3; the 2 comes from the press before it, while the
    // column is the release's own.
    EXPECT_EQ(events[1].button, 2);
    EXPECT_EQ(events[1].column, 11);
}

TEST(KeyDecoder, NextSkipsMouseEvents) {
    KeyDecoder decoder;
    // A press and a release stand before the k, so a single call of Next has to pass over both.
    decoder.Feed("\x1b[<0;1;1M\x1b[<0;1;1mk");
    EXPECT_EQ(decoder.Next(), (PcKey{'k', 0x25}));
}

}  // namespace
}  // namespace zeb::os
