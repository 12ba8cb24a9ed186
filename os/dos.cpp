// dos.cpp — DOS packed time stamps and upper-casing.
#include "os/dos.h"

namespace zeb::os {

uint32_t PackDosTime(const DosDateTime& t) {
    // Clamping keeps a value out of the neighbouring bits: month 13 becomes 12.
    const auto field = [](int value, int low, int high) {
        return static_cast<uint32_t>(value < low ? low : (value > high ? high : value));
    };
    const uint32_t date =
        (field(t.year - 1980, 0, 127) << 9) | (field(t.month, 1, 12) << 5) | field(t.day, 1, 31);
    // Seconds are stored in steps of two, so 59 is kept as 29 and comes back as 58.
    const uint32_t time =
        (field(t.hour, 0, 23) << 11) | (field(t.minute, 0, 59) << 5) | field(t.second / 2, 0, 29);
    return (date << 16) | time;
}

DosDateTime UnpackDosTime(uint32_t packed) {
    // Nothing is clamped on this side: a packed 0 gives month 0 and day 0.
    const uint32_t date = packed >> 16, time = packed & 0xFFFF;
    DosDateTime t;
    t.year = 1980 + static_cast<int>(date >> 9);
    t.month = static_cast<int>((date >> 5) & 0x0F);
    t.day = static_cast<int>(date & 0x1F);
    t.hour = static_cast<int>(time >> 11);
    t.minute = static_cast<int>((time >> 5) & 0x3F);
    t.second = static_cast<int>(time & 0x1F) * 2;
    return t;
}

char DosUpper(char c) {
    // Where char is signed, the letters from 0x80 up would be negative and never match the table.
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
    // The code page 437 letters whose capital is in the code page too: ü é ä å ç æ ö ñ.
    constexpr uint8_t kPairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                     {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
    for (const auto& pair : kPairs) {
        if (b == pair[0]) return static_cast<char>(pair[1]);
    }
    return c;
}

std::string DosUpper(std::string_view text) {
    std::string out(text);
    // Picks the char overload, so each byte is replaced in place and the length stays the same.
    for (char& c : out) c = DosUpper(c);
    return out;
}

}  // namespace zeb::os
