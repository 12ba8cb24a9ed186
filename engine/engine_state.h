// engine_state.h — the state of one engine run: where it works, the parsed request, the
// archive it names, and what the commands keep while they run. EngineRun joins the parts, so
// a procedure reads the request as run.method and its own state as run.testMode alike.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "codec/codec_memory.h"
#include "engine/progress_window.h"
#include "os/dos.h"
#include "os/files.h"

namespace zeb {

// Command tail parameters 1 to 3 and the exchange files of the work directory.
struct EnginePlaces {
    // The work and program directories end in a backslash.
    std::string startDirectory, workDirectory, programDirectory;
    std::string requestPath, tempArchivePath, deleteListPath;
    os::File request;  // open for reading and writing for the whole command
};

// Request records 1 to 7 as the engine reads them (record 8 is read and ignored).
struct EngineRequest {
    std::string command;
    std::string archivePath;
    std::string targetDirectory;
    uint16_t selectedFiles = 0;
    int32_t selectedBytes = 0;
    uint8_t attributeMask = 0x21;  // read-only and archive; + hidden, + system
    int method = 3;                // 0-4, Normal by default
    bool deleteAfter = false;
    bool askBeforeOverwrite = true;
    std::string password;  // at most 12 characters
    PasswordKey key{};
    std::string commentFile;
};

// The archive of the request: its path split, and the file opened at start-up.
struct RequestArchive {
    std::string archiveDirectory;  // with its trailing backslash
    std::string archiveName;       // without extension
    std::string archiveExtension;  // with its dot
    int archiveDrive = 0;          // A = 1
    std::string archiveDisplayName;
    bool archiveExisted = false;
    os::File archive;  // open after start-up (existing) or freshly created (new)
    // Where the archive is written: its own path, or for a new archive a private file beside
    // it that takes the archive's name only when the command ends normally.
    std::string archiveWritePath;
};

// What every command keeps while it runs.
struct CommandState {
    // The progress window holds the selected totals and the files and bytes done counters.
    ProgressWindow progress;
    bool userBreak = false;  // Esc during a command
    CodecMemory codec;       // allocated by the command's memory setup, never freed
};

// The extracting commands' own state, set only by the dispatch.
struct ExtractMode {
    bool extractWithoutPaths = false;
    bool testMode = false;
};

// The volume commands' own state.
struct VolumeState {
    bool multiVolume = false;
};

struct EngineRun : EnginePlaces,
                   EngineRequest,
                   RequestArchive,
                   CommandState,
                   ExtractMode,
                   VolumeState {};

}  // namespace zeb
