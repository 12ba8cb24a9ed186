// request_file.cpp — records, fields and header records of the request file.
#include "engine/request_file.h"

#include <algorithm>

namespace zeb {

// Converts between request values and fixed-size text records, in memory and on disk. Writing a
// header runs from WriteRequestHeader through HeaderRecords and the Format functions to
// MakeRecord; reading runs back through RecordText, ParseHeaderRecords and the Parse functions.
// Each Format and Parse pair shares one column layout, so the two sides must change together.
// Nothing is kept between calls: the position of the open file decides which record is
// transferred, and list records follow the header. A nonzero error number ends a transfer at once.
std::string WorkFilePath(std::string_view workDirectory, std::string_view name) {
    std::string path(workDirectory);
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += name;
    return path;
}

os::Record MakeRecord(std::string_view text) {
    os::Record record{};
    // The length byte takes one of the 80 bytes, so a text of 100 characters is stored as length
    // 79 and the copy ends on the last byte.
    const size_t length = std::min(text.size(), kMaxRecordText);
    record[0] = static_cast<uint8_t>(length);
    std::copy_n(text.begin(), length, record.begin() + 1);
    return record;
}

std::string RecordText(const os::Record& record) {
    // The length byte comes from disk and can be up to 255; without the limit a value of 200 would
    // read past the record.
    const size_t length = std::min<size_t>(record[0], kMaxRecordText);
    return std::string(record.begin() + 1, record.begin() + 1 + static_cast<ptrdiff_t>(length));
}

int WriteTextRecord(os::File& file, std::string_view text) {
    return os::WriteRecord(file, MakeRecord(text));
}

int ReadTextRecord(os::File& file, std::string& text) {
    os::Record record{};
    const int error = os::ReadRecord(file, record);
    if (error != 0) return error;
    text = RecordText(record);
    return 0;
}

int CreateRecordFile(os::File& file, std::string_view path) {
    return os::Create(file, path, os::CreateKind::Private);
}

int32_t FieldValue(std::string_view record, size_t column, size_t width) {
    // Column 0 would wrap around in the subtraction below, and a start past the end would make
    // substr throw.
    if (column == 0 || column > record.size()) return 0;
    // A record that ends inside the field gives a shorter field, not an error.
    std::string_view field = record.substr(column - 1, width);
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    bool negative = false;
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    int64_t value = 0;
    bool digits = false;
    for (char c : field) {
        if (c < '0' || c > '9') break;
        digits = true;
        value = value * 10 + (c - '0');
        // The magnitude 2147483648 must pass here because it is valid with a minus sign; the
        // positive case is turned away after the loop. Checking at every digit also keeps the
        // 64-bit value from overflowing on long digit runs.
        if (value > 0x80000000LL) return 0;
    }
    if (!digits) return 0;
    if (negative) value = -value;
    if (value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
}

std::string RightAligned(int64_t value, size_t width) {
    // A minus sign counts towards the width, so -17 in five columns becomes two blanks and "-17".
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

std::string OffsetRecord(uint32_t offset) { return RightAligned(offset, 9); }

std::string FormatNumbersRecord(const RequestNumbers& n) {
    // The columns hold only while each number fits its width; a six-digit fileCount would push
    // every later field one column to the right.
    return RightAligned(n.fileCount, 5) + RightAligned(n.byteTotal, 9) +
           RightAligned(n.fileTypes, 5) + RightAligned(n.sortOrder, 5) +
           RightAligned(n.sortDirection, 5) + RightAligned(n.directoryLine, 5) +
           RightAligned(n.archiveLine, 5) + RightAligned(n.columnFlags, 5);
}

RequestNumbers ParseNumbersRecord(std::string_view record) {
    RequestNumbers n;
    // Each start column is the previous start plus the previous width: 1 + 5 = 6, 6 + 9 = 15, 15 +
    // 5 = 20.
    n.fileCount = FieldValue(record, 1, 5);
    n.byteTotal = FieldValue(record, 6, 9);
    n.fileTypes = FieldValue(record, 15, 5);
    n.sortOrder = FieldValue(record, 20, 5);
    n.sortDirection = FieldValue(record, 25, 5);
    n.directoryLine = FieldValue(record, 30, 5);
    n.archiveLine = FieldValue(record, 35, 5);
    n.columnFlags = FieldValue(record, 40, 5);
    return n;
}

std::string FormatOptionsRecord(const RequestOptions& o) {
    // Sized to the last letter position and filled with blanks, so an option that is off leaves a
    // blank that parses as false.
    std::string text(kArchiveWindowPosition, ' ');
    text[kMethodPosition - 1] = o.methodLetter;
    if (o.deleteAfter) text[kDeleteAfterPosition - 1] = kDeleteAfterLetter;
    if (o.askBeforeOverwrite) text[kAskBeforeOverwritePosition - 1] = kAskBeforeOverwriteLetter;
    if (o.archiveWindowOpen) text[kArchiveWindowPosition - 1] = kArchiveWindowLetter;
    return text;
}

RequestOptions ParseOptionsRecord(std::string_view record) {
    const auto at = [&](size_t position) {
        // Positions past a short record read as blank: the flags become false and the method
        // letter becomes ' ', which MethodOfLetter turns into 3.
        return position <= record.size() ? record[position - 1] : ' ';
    };
    RequestOptions o;
    o.methodLetter = at(kMethodPosition);
    o.deleteAfter = at(kDeleteAfterPosition) == kDeleteAfterLetter;
    o.askBeforeOverwrite = at(kAskBeforeOverwritePosition) == kAskBeforeOverwriteLetter;
    o.archiveWindowOpen = at(kArchiveWindowPosition) == kArchiveWindowLetter;
    return o;
}

int MethodOfLetter(char letter) {
    // The index within kMethodLetters is the method number itself, so reordering the letters would
    // renumber the methods. The search is case-sensitive.
    const size_t method = kMethodLetters.find(letter);
    return method == std::string_view::npos ? 3 : static_cast<int>(method);
}

char LetterOfMethod(int method) {
    return method >= 0 && method < static_cast<int>(kMethodLetters.size())
               ? kMethodLetters[static_cast<size_t>(method)]
               : 'n';
}

std::array<std::string, kHeaderRecordCount> HeaderRecords(const RequestHeader& h) {
    // The order here is the record order on disk and must agree with the record constants that
    // ParseHeaderRecords uses as 1-based indexes.
    return {h.command,
            h.archivePath,
            h.targetDirectory,
            FormatNumbersRecord(h.numbers),
            FormatOptionsRecord(h.options),
            h.password.substr(0, kMaxPassword),
            h.commentFile,
            h.fileMask};
}

RequestHeader ParseHeaderRecords(const std::array<std::string, kHeaderRecordCount>& r) {
    RequestHeader h;
    h.command = r[kCommandRecord - 1];
    h.archivePath = r[kArchiveRecord - 1];
    h.targetDirectory = r[kTargetRecord - 1];
    h.numbers = ParseNumbersRecord(r[kNumbersRecord - 1]);
    h.options = ParseOptionsRecord(r[kOptionsRecord - 1]);
    // Cut on reading as well, since a record can hold up to 79 characters whatever wrote it.
    h.password = r[kPasswordRecord - 1].substr(0, kMaxPassword);
    h.commentFile = r[kCommentRecord - 1];
    h.fileMask = r[kMaskRecord - 1];
    return h;
}

int WriteRequestHeader(os::File& file, const RequestHeader& header) {
    for (const std::string& text : HeaderRecords(header)) {
        if (const int error = WriteTextRecord(file, text); error != 0) return error;
    }
    return 0;
}

int ReadRequestHeader(os::File& file, RequestHeader& header) {
    std::array<std::string, kHeaderRecordCount> records;
    for (std::string& text : records) {
        if (const int error = ReadTextRecord(file, text); error != 0) return error;
    }
    // Assigned only after all eight reads succeed, so a failed read leaves the caller's header
    // unchanged.
    header = ParseHeaderRecords(records);
    return 0;
}

}  // namespace zeb
