// sea_command.cpp — "SEA".
#include "engine/sea_command.h"

#include <optional>
#include <string>

#include "archive/compress_entry.h"
#include "codec/codec_memory.h"
#include "engine/add_command.h"
#include "engine/commands.h"
#include "engine/extract_command.h"
#include "engine/request_file.h"
#include "support/fatal_exit.h"
#include "support/screen_routines.h"

namespace zeb {

void RunCreateSeaCommand(EngineRun& run) {
    if (!StartCommand(run, true, kSeaTitle, 25)) return;
    os::File deleteList;
    CreateDeleteList(run, deleteList);

    ArchiveHeader header;
    std::string comment;
    if (!run.commentFile.empty()) {
        const std::optional<std::string> text = ReadCommentFile(run.commentFile);
        if (!text) {
            MessageWindow(CommentMissingText(run.commentFile));
            DropDeleteList(run, deleteList);
            return;
        }
        comment = *text;
    }
    // The joined file holds the stub; the archive follows it unchanged. Until it is complete,
    // the joined file is erased at a break or a fatal exit, stub included.
    uint32_t stubLength = 0;
    CheckOrExit(os::Size(run.archive, stubLength));
    CheckOrExit(os::Seek(run.archive, stubLength));
    std::optional<ScopedOutputFile> joined;
    joined.emplace(run.archive, run.archivePath);
    header.fileCount = run.selectedFiles;
    header.byteTotal = static_cast<uint32_t>(run.selectedBytes);
    header.commentLength = static_cast<uint16_t>(comment.size());
    WriteArchiveStart(run.archive, header, comment);

    uint32_t records = 0;
    CheckOrExit(os::RecordCount(run.request, records));
    CompressRun compress = MakeCompressRun(run);
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(os::SeekRecord(run.request, index));
        CheckOrExit(ReadTextRecord(run.request, record));
        if (record.empty()) continue;
        ExitOnFault(CompressEntry(compress, run.archive, record));
        AddToDeleteList(run, deleteList, record);
        if (compress.breakFlag) {
            run.userBreak = true;
            joined->CloseAndErase();
            os::Close(run.request);
            DropDeleteList(run, deleteList);
            return;
        }
    }
    HideCursor();
    os::Close(run.request);
    CheckOrExit(os::Close(run.archive));
    joined.reset();
    os::MakeExecutable(run.archivePath);
    DeleteArchivedFiles(run, deleteList);
}

void RunCreateSea(EngineRun& run) { RunCreateSeaCommand(run); }

}  // namespace zeb
