// dos.h — DOS-level types shared by every os service: results, error numbers, attributes, time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zeb::os {

// Result of a block read or write: error is a DOS error number (0 = success), count the bytes
// actually moved. A short count with error 0 means end of file (read) or a full disk (write).
struct IoResult {
    int error = 0;
    uint32_t count = 0;
};

// DOS error numbers as the run time reports them in its I/O result.
inline constexpr int kInvalidFunction = 1;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kInvalidAccessCode = 12;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kWriteProtected = 19;
inline constexpr int kDriveNotReady = 21;
inline constexpr int kFileExists = 80;
inline constexpr int kDiskReadError = 100;  // reading a record past the end of a typed file
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotOpen = 103;
// Critical errors that the handler let fail come back as 150 + the critical-error code
// (150 write-protected, 152 drive not ready, 154 CRC error, 160 write fault, 161 read fault).
inline constexpr int kCriticalErrorBase = 150;

// Attribute bits of a directory entry.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
inline constexpr uint8_t kAttrAnyFile = 0x3F;

// DOS packed time stamp: date in the high word (bits 9-15 year - 1980, 5-8 month, 0-4 day),
// time in the low word (bits 11-15 hours, 5-10 minutes, 0-4 seconds / 2).
struct DosDateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
uint32_t PackDosTime(const DosDateTime& t);
DosDateTime UnpackDosTime(uint32_t packed);

// Today's date and the present time in DOS form (local time, clamped to 1980-2107).
uint32_t DosNow();
// Day of week of today, 0 = Sunday.
int DayOfWeek();

// Upper-cases ASCII letters and the code page 437 letters DOS upper-cases (ä->Ä, ö->Ö, ü->Ü...).
char DosUpper(char c);
std::string DosUpper(std::string_view text);

// Waits the given number of milliseconds (the launcher's start pause).
void Delay(int milliseconds);

}  // namespace zeb::os
