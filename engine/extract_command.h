// extract_command.h — "extract", "extractpath" and "test": unpack the listed entries of an
// archive into the target directory, or check them without writing.
#pragma once

#include <string_view>

#include "engine/engine_state.h"

namespace zeb {

inline constexpr std::string_view kNotEnoughMemory = "Nicht genug Speicher ";
inline constexpr std::string_view kExtractTitle = " Entpacke von ";
inline constexpr std::string_view kTestTitle = " Testing Integrity of ";
inline constexpr std::string_view kArchivePrefix = " Archiv ";
inline constexpr std::string_view kIsDamaged = " ist zerst\x94rt";
inline constexpr std::string_view kOverwriteQuestion =
    "Datei %s existiert. \x9A"
    "berschreiben J/N ?";
inline constexpr std::string_view kSkipped = "   Skiped";
inline constexpr std::string_view kCrcOk = "   CRC OK";
inline constexpr std::string_view kBadCrcExtract = "   Bad CRC! Datei wird nicht entpackt.";
inline constexpr std::string_view kBadCrcTest = "   Bad CRC!";
// An entry whose name or stored path could leave the target directory, or that DOS could not
// name, is not written; the command goes on with the next entry.
inline constexpr std::string_view kRefusedEntry =
    "   Unzul\x84ssiger Name oder Pfad, nicht entpackt.";
inline constexpr int kStatusLineColor = 140;  // blinking light red on black

// The extracting commands; "extract" and "extractpath" differ in run.extractWithoutPaths.
void RunExtractCommand(EngineRun& run);

}  // namespace zeb
