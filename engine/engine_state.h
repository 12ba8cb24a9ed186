// engine_state.h — the run-wide state of one engine run, set at start-up, read by the commands.
#pragma once

#include <cstdint>
#include <string>

#include "codec/codec_memory.h"
#include "archive/archive_format.h"
#include "engine/progress_window.h"
#include "os/dos.h"
#include "os/files.h"

namespace zeb {

struct EngineRun {
    // Command tail parameters 1 to 3; the work and program directories end in a backslash.
    std::string startDirectory, workDirectory, programDirectory;
    // Exchange files in the work directory.
    std::string requestPath, tempArchivePath, deleteListPath;
    os::File request;  // open for reading and writing for the whole command

    // Request records 1 to 7 (record 8 is read and ignored).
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

    // Split from the archive path.
    std::string archiveDirectory;  // with its trailing backslash
    std::string archiveName;       // without extension
    std::string archiveExtension;  // with its dot
    int archiveDrive = 0;          // A = 1
    std::string archiveDisplayName;
    bool archiveExisted = false;
    os::File archive;  // open after start-up (existing) or freshly created (new)

    // The progress window holds the selected totals and the files and bytes done counters.
    ProgressWindow progress;

    bool extractWithoutPaths = false;  // set only by the dispatch
    bool testMode = false;             // set only by the dispatch
    bool multiVolume = false;
    uint16_t volumeNumber = 0;
    bool userBreak = false;  // Esc during a command

    CodecMemory codec;  // allocated by the command's memory setup, never freed
};

}  // namespace zeb
