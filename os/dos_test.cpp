// dos_test.cpp — DOS packed time stamps and upper-casing.
#include "os/dos.h"

#include <gtest/gtest.h>

namespace zeb::os {
namespace {

// Year, month and day fill the high 16 bits, with the hour, the minute and half the second below
// them.
TEST(DosTime, PacksDateHighAndTimeLow) {
    // 2024-03-15 13:45:30: date (44 << 9) | (3 << 5) | 15, time (13 << 11) | (45 << 5) | 15.
    EXPECT_EQ(PackDosTime({2024, 3, 15, 13, 45, 30}), 0x586F6DAFu);
    // 1980 is year 0, but month and day count from 1, so the earliest stamp is (1 << 5) | 1 = 0x21
    // in the high half and not zero.
    EXPECT_EQ(PackDosTime({1980, 1, 1, 0, 0, 0}), 0x00210000u);
    EXPECT_EQ(PackDosTime({2107, 12, 31, 23, 59, 59}), 0xFF9FBF7Du);  // odd second rounds down
}

TEST(DosTime, UnpackReversesPack) {
    const DosDateTime t = UnpackDosTime(0x586F6DAFu);
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.second, 30);
}

TEST(DosTime, FieldsOutOfRangeAreClamped) {
    // Second 99 is first held to 59, then halved to 29, which reads back as 58.
    EXPECT_EQ(PackDosTime({1975, 0, 0, -1, 70, 99}), PackDosTime({1980, 1, 1, 0, 59, 58}));
    EXPECT_EQ(PackDosTime({2200, 13, 40, 30, 0, 0}), PackDosTime({2107, 12, 31, 23, 0, 0}));
}

TEST(DosNow, IsAValidTimeStamp) {
    const DosDateTime t = UnpackDosTime(DosNow());
    EXPECT_GE(t.year, 2020);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_EQ(t.second % 2, 0);
    EXPECT_GE(DayOfWeek(), 0);
    EXPECT_LE(DayOfWeek(), 6);
}

TEST(DosUpper, AsciiAndTheUmlauts) {
    EXPECT_EQ(DosUpper("abc.xyz~1"), "ABC.XYZ~1");
    // The distance to the capital varies, 0x84 to 0x8E but 0x94 to 0x99, so no fixed offset can do
    // this.
    EXPECT_EQ(DosUpper("\x84\x94\x81\x82\x87\xA4"), "\x8E\x99\x9A\x90\x80\xA5");
    EXPECT_EQ(DosUpper("\xE1\x85"), "\xE1\x85");  // no capital in the code page
}

}  // namespace
}  // namespace zeb::os
