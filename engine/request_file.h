// request_file.h — the request file and delete list: 80-byte records, header records 1 to 8.
//
// Each record holds one length-prefixed string of at most 79 characters (code page 437); the
// bytes after the text are ignored. Numbers inside records are decimal, right-aligned in fixed
// fields, read with leading blanks skipped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/dos.h"
#include "os/files.h"
#include "support/exchange_files.h"    // kLaunchWord and the exchange file names
#include "support/request_protocol.h"  // command words, record numbers, option letters

namespace zeb {

inline constexpr size_t kMaxRecordText = 79;
inline constexpr size_t kMaxPassword = 12;
inline constexpr uint32_t kFirstListRecord = kHeaderRecordCount;  // record 9, index from 0

// The work directory (with its trailing backslash) joined with an exchange file name.
std::string WorkFilePath(std::string_view workDirectory, std::string_view name);

// A record of the text, cut to 79 characters; the bytes after the text are zero.
os::Record MakeRecord(std::string_view text);
// The text of a record; a length byte above 79 is taken as 79.
std::string RecordText(const os::Record& record);

// One record at the current position. DOS error number (kDiskReadError past the end).
int WriteTextRecord(os::File& file, std::string_view text);
int ReadTextRecord(os::File& file, std::string& text);

// Creates (or truncates) a request file or delete list, readable by its owner only.
int CreateRecordFile(os::File& file, std::string_view path);

// A decimal field of a record: columns are 1-based; leading blanks skipped, an optional sign,
// then digits up to the first other character. No digits, or a value beyond 32 bits, gives 0.
int32_t FieldValue(std::string_view record, size_t column, size_t width);
// A number right-aligned in a field of the width (wider numbers are written in full).
std::string RightAligned(int64_t value, size_t width);
// An entry offset as a list record: right-aligned in 9 characters.
std::string OffsetRecord(uint32_t offset);

// Record 4: numeric fields, 44 characters.
struct RequestNumbers {
    int32_t fileCount = 0;      // columns 1-5
    int32_t byteTotal = 0;      // 6-14
    int32_t fileTypes = 0;      // 15-19: bit 0 hidden, bit 1 system
    int32_t sortOrder = 0;      // 20-24
    int32_t sortDirection = 0;  // 25-29
    int32_t directoryLine = 0;  // 30-34
    int32_t archiveLine = 0;    // 35-39
    int32_t columnFlags = 0;    // 40-44
    bool operator==(const RequestNumbers&) const = default;
};
std::string FormatNumbersRecord(const RequestNumbers& numbers);
RequestNumbers ParseNumbersRecord(std::string_view record);

// Record 5: option letters at positions 1, 3, 5 and 7 (2, 4 and 6 are blanks).
struct RequestOptions {
    char methodLetter = 'n';          // one of kMethodLetters
    bool deleteAfter = false;         // kDeleteAfterLetter
    bool askBeforeOverwrite = false;  // kAskBeforeOverwriteLetter
    bool archiveWindowOpen = false;   // kArchiveWindowLetter
    bool operator==(const RequestOptions&) const = default;
};
std::string FormatOptionsRecord(const RequestOptions& options);
RequestOptions ParseOptionsRecord(std::string_view record);

// Method number 0-4 of a request letter; any other letter gives Normal (3).
int MethodOfLetter(char letter);
char LetterOfMethod(int method);  // 'n' for numbers outside 0-4

// Records 1 to 8.
struct RequestHeader {
    std::string command;           // 1
    std::string archivePath;       // 2
    std::string targetDirectory;   // 3
    RequestNumbers numbers;        // 4
    RequestOptions options;        // 5
    std::string password;          // 6
    std::string commentFile;       // 7
    std::string fileMask = "*.*";  // 8
    bool operator==(const RequestHeader&) const = default;
};
std::array<std::string, kHeaderRecordCount> HeaderRecords(const RequestHeader& header);
RequestHeader ParseHeaderRecords(const std::array<std::string, kHeaderRecordCount>& records);
// Writes records 1 to 8 at the current position; reads them likewise. DOS error number.
int WriteRequestHeader(os::File& file, const RequestHeader& header);
int ReadRequestHeader(os::File& file, RequestHeader& header);

}  // namespace zeb
