// engine_state.h — what start-up hands a command: the parsed request, read-only from then on,
// and the two files it opened; and the state every command makes for itself while it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive_format.h"
#include "archive/pack_ahead.h"
#include "codec/codec_memory.h"
#include "codec/parallel_pack.h"
#include "engine/progress_window.h"
#include "os/dos.h"
#include "os/files.h"

namespace zeb {

// Command tail parameters 1 to 3 and the exchange files of the work directory.
struct EnginePlaces {
    // The work and program directories end in a backslash.
    std::string startDirectory, workDirectory, programDirectory;
    std::string requestPath, tempArchivePath, deleteListPath;
};

// Request records 1 to 7 as the engine reads them (record 8 is read and ignored).
struct RequestRecords {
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

// The archive of the request: its path split, and how start-up found it.
struct ArchivePlace {
    std::string archiveDirectory;  // with its trailing backslash
    std::string archiveName;       // without extension
    std::string archiveExtension;  // with its dot
    int archiveDrive = 0;          // A = 1
    std::string archiveDisplayName;
    bool archiveExisted = false;
    // Where the archive is written: its own path, or for a new archive a private file beside
    // it that takes the archive's name only when the command ends normally.
    std::string archiveWritePath;
};

// The parsed request as start-up leaves it; the commands only read it.
struct EngineRequest : EnginePlaces, RequestRecords, ArchivePlace {
    unsigned threads = 1;  // the host's threads a command may pack and unpack on
};

// The files start-up opens for the command; the command closes them.
struct CommandFiles {
    os::File request;  // for reading and writing: the list, records blanked
    os::File archive;  // the existing archive, or the new one freshly created
};

// What every command keeps while it runs: the progress window (the request's totals, the files
// and bytes done counters), the codec memory of its setup, and the threads that pack or
// unpack beside it (host memory, outside the program's memory budget).
struct CommandState {
    explicit CommandState(const EngineRequest& request);
    ProgressWindow progress;
    CodecMemory codec;
    std::optional<BlockThreads> threads;  // none: everything on the engine's own thread
    std::optional<PackAhead> ahead;  // the files of a packing command, packed ahead on the threads
};

}  // namespace zeb
