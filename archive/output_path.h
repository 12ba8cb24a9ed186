// output_path.h — where an extracted entry goes: the output path below the target directory,
// the refusal of names and stored paths that could leave it, and the creation of its folders.
// Shared by the engine's extracting commands and the self-extractor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"

namespace zeb {

inline constexpr size_t kMaxPath = 79;

// Why an entry cannot be written where it belongs.
enum class OutputCheck {
    Ok,
    BadName,  // empty, ".", "..", too long, or a character DOS forbids (wildcards included)
    BadPath,  // a stored path component that is empty, "." or "..", a drive, or bad characters
    TooLong,  // the output path would have to be cut at 79 characters
};

// Characters DOS allows in a name or extension: no control characters, blanks, wildcards,
// separators, drive colons or the characters " + , ; < = > [ ] |, no dot, nothing at 0x7F.
bool IsDosNameCharacter(uint8_t c);
// A name part of 1 to 8 allowed characters and an extension of 0 to 3.
bool IsValidDosName(std::string_view name, std::string_view extension);
// One directory component: "NAME" or "NAME.EXT" under the same rule.
bool IsValidDosComponent(std::string_view component);

// The directory with a backslash appended when it is not empty and does not end in one.
std::string WithBackslash(std::string_view directory);

// The output path of an entry: target directory, the stored path's components (each followed
// by a backslash), name, "." and extension (no dot when the extension is empty). A stored path
// that is empty gives a file directly in the target directory.
struct OutputPlan {
    OutputCheck check = OutputCheck::Ok;
    std::string path;                     // valid when check is Ok
    std::vector<std::string> components;  // of the stored path, in order
};
OutputPlan PlanOutput(std::string_view targetDirectory, std::string_view storedPath,
                      const EntryHeader& header);

// Creates the missing folders of the stored path below the target directory, one level at a
// time. False when a level is not a real folder afterwards (a file of that name, a symbolic
// link, or a folder that could not be made): the entry must then not be written.
bool CreateOutputFolders(std::string_view targetDirectory,
                         const std::vector<std::string>& components);

// Text for the screen: control characters shown as '?', so a hostile name cannot move the
// cursor or ring the bell.
std::string ScreenText(std::string_view cp437);

}  // namespace zeb
