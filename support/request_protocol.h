// request_protocol.h — the request file between the programs: its command words, the numbers
// of its header records and the letters of its option record. The shell writes it, the
// launcher reads its first record, the engine carries it out.
#pragma once

#include <cstddef>
#include <string_view>

namespace zeb {

// Record 1, the command word: exact and case-sensitive. The engine carries out the first nine;
// "quit" ends the run and "reset" starts the shell afresh.
inline constexpr std::string_view kRequestAdd = "add";
inline constexpr std::string_view kRequestFreshen = "freshen";
inline constexpr std::string_view kRequestUpdate = "update";
inline constexpr std::string_view kRequestExtract = "extract";  // without stored paths
inline constexpr std::string_view kRequestExtractPaths = "extractpath";
inline constexpr std::string_view kRequestExtractVolumes = "extractmva";
inline constexpr std::string_view kRequestVolumes = "MVA";         // write a volume set
inline constexpr std::string_view kRequestSelfExtracting = "SEA";  // write a self-extractor
inline constexpr std::string_view kRequestTest = "test";
inline constexpr std::string_view kRequestQuit = "quit";
inline constexpr std::string_view kRequestReset = "reset";
// What the words of the extracting commands begin with.
inline constexpr std::string_view kRequestExtractingPrefix = "extr";

// The header records, numbered from 1; the list of files or entry offsets follows them.
inline constexpr size_t kCommandRecord = 1;
inline constexpr size_t kArchiveRecord = 2;
inline constexpr size_t kTargetRecord = 3;
inline constexpr size_t kNumbersRecord = 4;
inline constexpr size_t kOptionsRecord = 5;
inline constexpr size_t kPasswordRecord = 6;
inline constexpr size_t kCommentRecord = 7;
inline constexpr size_t kMaskRecord = 8;
inline constexpr size_t kHeaderRecordCount = 8;

// Record 5: a letter at each of the positions 1, 3, 5 and 7 (2, 4 and 6 are blanks).
inline constexpr std::string_view kMethodLetters = "sflnm";  // methods 0 to 4, at position 1
inline constexpr char kDeleteAfterLetter = 'd';              // position 3
inline constexpr char kAskBeforeOverwriteLetter = 'q';       // position 5
inline constexpr char kArchiveWindowLetter = 'o';            // position 7
inline constexpr size_t kMethodPosition = 1;
inline constexpr size_t kDeleteAfterPosition = 3;
inline constexpr size_t kAskBeforeOverwritePosition = 5;
inline constexpr size_t kArchiveWindowPosition = 7;

}  // namespace zeb
