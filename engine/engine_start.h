// engine_start.h — engine start-up: launch check, critical-error handler, request header
// records, run-wide options, opening the archive, and the dispatch on the command word.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands.h"
#include "engine/engine_state.h"
#include "engine/engine_texts.h"
#include "os/critical.h"
#include "support/request_protocol.h"

namespace zeb {

inline constexpr int kCriticalLineColor = 140;  // blinking light red on black

// Exactly four parameters, the fourth the launch word.
bool ValidLaunch(const std::vector<std::string_view>& parameters);

// 0x21, plus 2 for bit 0 (hidden) and 4 for bit 1 (system) of the option number.
uint8_t AttributeMaskOf(int32_t fileTypes);

// The critical-error text of a code, and the status line: text, the choice, blanks to 78.
std::string_view CriticalErrorText(int code);
std::string CriticalErrorLine(int code);
// The handler the engine installs: asks (W)eiter (A)bbruch on row 25.
os::CriticalAnswer EngineCriticalHandler(int code);

// Name plus extension, at most 12 characters, a trailing dot removed.
std::string ArchiveDisplayName(std::string_view name, std::string_view extension);

// The request of records 1 to 8 (numbers, options, password and key). Record 8 is ignored.
RequestRecords ParseRequestRecords(const std::array<std::string, kHeaderRecordCount>& records);
// Takes the request of records 1 to 8 into the request's records, the rest left alone.
void ApplyRequestRecords(EngineRequest& request,
                         const std::array<std::string, kHeaderRecordCount>& records);
// Splits the archive path into directory, name, extension, drive and display name.
void SplitArchivePath(EngineRequest& request);

// One row of the dispatch table: the command word and its procedure.
struct DispatchEntry {
    std::string_view word;
    CommandProcedure procedure;
};
// The row of a command word (exact, case-sensitive, first match), or none.
const DispatchEntry* FindCommand(std::string_view word);
// Calls the command procedure of the request's command word; any other word does nothing.
// Returns whether a procedure ran.
bool Dispatch(const EngineRequest& request, CommandFiles& files);

// The whole engine run from the program's parameters (without the program name): returns the
// exit code; fatal paths end the program themselves.
int RunEngine(const std::vector<std::string_view>& parameters);

}  // namespace zeb
