// run_state.cpp — saving and restoring the run state; reading zeb.cnf at the first start.
#include "shell/run_state.h"

#include <algorithm>

#include "os/drives.h"

namespace zeb {

// Converts the shell's state to and from two text forms: the header records of a request, which
// carry it to the next start, and the shorter settings file. StateHeader and RestoreState are a
// pair, as are SettingsRecords and ApplySettingsRecords, so a change to one side needs the same
// change on the other. Values are limited on the way in, because the records are text that may
// hold anything, and derived items such as fileAttributes are recomputed instead of being stored.
RunState runState;

namespace {

// Record 4 keeps its columns only while the byte total has at most 9 digits.
constexpr int32_t kMaxByteField = 999999999;

}  // namespace

uint8_t FileAttributesFor(uint16_t showHiddenSystem) {
    return (showHiddenSystem & 1) != 0 ? kHiddenFileAttributes : kPlainFileAttributes;
}

void SetArchiveName(RunState& state, std::string_view name) {
    // Cut to what one text record can hold, so the name still fits when the state is saved.
    state.archiveName = std::string(name.substr(0, kMaxRecordText));
    if (state.archiveName.size() >= 2 && state.archiveName[1] == ':') {
        const char letter = os::DosUpper(state.archiveName[0]);
        // "C:\ARC" gives 3. A character before the colon that is not a letter gives 0.
        state.archiveDrive = letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
    } else {
        state.archiveDrive = os::CurrentDrive();
    }
}

RequestHeader StateHeader(const RunState& s, std::string_view command) {
    RequestHeader h;
    h.command = std::string(command);
    h.archivePath = s.archiveName;
    h.targetDirectory = s.targetDirectory;
    h.numbers.fileCount = s.selectedCount;
    // A total of 2000000000 is saved as 999999999, and a negative one as 0. A tenth digit would
    // shift every later field of the record.
    h.numbers.byteTotal = std::clamp(s.selectedBytes, 0, kMaxByteField);
    h.numbers.fileTypes = s.showHiddenSystem;
    h.numbers.sortOrder = s.sortKey;
    h.numbers.sortDirection = s.sortDescending;
    h.numbers.directoryLine = s.directoryFocus;
    h.numbers.archiveLine = s.archiveWindowOpen ? s.archiveFocus : 0;
    h.numbers.columnFlags = s.twoColumns;
    h.options.methodLetter = LetterOfMethod(s.method);
    h.options.deleteAfter = s.deleteAfterArchiving;
    h.options.askBeforeOverwrite = s.queryOnOverwrite;
    h.options.archiveWindowOpen = s.archiveWindowOpen;
    h.password = s.password.substr(0, kMaxPassword);
    h.commentFile = s.commentFile;
    h.fileMask = s.fileMask;
    return h;
}

void RestoreState(RunState& s, const RequestHeader& h) {
    // Goes through the setter so that archiveDrive, which is not saved, matches the restored name.
    SetArchiveName(s, h.archivePath);
    s.targetDirectory = h.targetDirectory;
    s.selectedCount = static_cast<uint16_t>(h.numbers.fileCount);
    s.selectedBytes = h.numbers.byteTotal;
    s.showHiddenSystem = static_cast<uint16_t>(h.numbers.fileTypes);
    s.fileAttributes = FileAttributesFor(s.showHiddenSystem);
    const int32_t sortKey = h.numbers.sortOrder;
    // Anything outside 0..6 falls back to 0, so a damaged record cannot yield an unknown sort key.
    s.sortKey = static_cast<uint16_t>(sortKey >= 0 && sortKey <= 6 ? sortKey : 0);
    s.sortDescending = h.numbers.sortDirection != 0 ? 1 : 0;
    s.directoryFocus = h.numbers.directoryLine;
    s.archiveFocus = h.numbers.archiveLine;
    s.twoColumns = static_cast<uint16_t>(h.numbers.columnFlags & 3);
    s.method = MethodOfLetter(h.options.methodLetter);
    s.deleteAfterArchiving = h.options.deleteAfter;
    s.queryOnOverwrite = h.options.askBeforeOverwrite;
    s.archiveWindowOpen = h.options.archiveWindowOpen;
    s.password = h.password.substr(0, kMaxPassword);
    s.commentFile = h.commentFile;
    s.fileMask = h.fileMask;
}

int writeRunState(os::File& request) {
    // The command word is left empty because the loop starts at index 1 and never writes record 1.
    const std::array<std::string, 8> records = HeaderRecords(StateHeader(runState, ""));
    for (size_t i = 1; i < records.size(); ++i) {
        if (const int error = WriteTextRecord(request, records[i]); error != 0) return error;
    }
    return 0;
}

std::array<std::string, 4> SettingsRecords(const RunState& s) {
    // Builds fixed positions: the method letter at 1, "d" at 3 and "q" at 5. Blanks stand in for
    // options that are off, as in "l   q", since the reader looks only at the position.
    std::string options(1, LetterOfMethod(s.method));
    options += s.deleteAfterArchiving ? " d" : "  ";
    options += s.queryOnOverwrite ? " q" : "  ";
    // The third record is written empty although ApplySettingsRecords takes a password from it. It
    // has to stay, because the file mask is found by its place as the fourth.
    return {RightAligned(s.showHiddenSystem, 5) + RightAligned(s.sortKey, 5) +
                RightAligned(s.sortDescending, 5) + RightAligned(s.twoColumns, 5),
            options, "", s.fileMask};
}

void ApplySettingsRecords(RunState& s, const std::string* records, size_t count) {
    if (count >= 1) {
        const std::string& r = records[0];
        // Field positions count from 1 and each field is 5 wide, so the four numbers start at 1,
        // 6, 11 and 16.
        s.showHiddenSystem = static_cast<uint16_t>(FieldValue(r, 1, 5));
        s.fileAttributes = FileAttributesFor(s.showHiddenSystem);
        const int32_t sortKey = FieldValue(r, 6, 5);
        s.sortKey = static_cast<uint16_t>(sortKey >= 0 && sortKey <= 6 ? sortKey : 0);
        s.sortDescending = FieldValue(r, 11, 5) != 0 ? 1 : 0;
        s.twoColumns = static_cast<uint16_t>(FieldValue(r, 16, 5) & 3);
    }
    if (count >= 2) {
        const std::string& r = records[1];
        const char letter = r.empty() ? ' ' : r[0];
        // The letter is checked first because MethodOfLetter also returns a method for unknown
        // letters, which would replace the current one.
        if (kMethodLetters.find(letter) != std::string_view::npos)
            s.method = MethodOfLetter(letter);
        // A record too short to reach a position switches that option off. Only a missing record
        // keeps the old values, so a second record "X" turns queryOnOverwrite off despite its
        // default of true.
        s.deleteAfterArchiving =
            r.size() >= kDeleteAfterPosition && r[kDeleteAfterPosition - 1] == kDeleteAfterLetter;
        s.queryOnOverwrite = r.size() >= kAskBeforeOverwritePosition &&
                             r[kAskBeforeOverwritePosition - 1] == kAskBeforeOverwriteLetter;
    }
    if (count >= 3) s.password = records[2].substr(0, kMaxPassword);
    if (count >= 4) s.fileMask = records[3];
}

void loadSettings(RunState& state) {
    os::File file;
    if (os::Open(file, state.programDirectory + std::string(kSettingsFileName), os::Access::Read) !=
        0)
        return;
    std::array<std::string, 4> records;
    // Counts the records read up to the first failure, so a short file changes just the settings
    // it contains.
    size_t count = 0;
    while (count < records.size() && ReadTextRecord(file, records[count]) == 0) ++count;
    os::Close(file);
    ApplySettingsRecords(state, records.data(), count);
}

}  // namespace zeb
