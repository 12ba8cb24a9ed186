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

// Appends a complete archive behind the stub already in files.archive, then makes the result
// executable. Preparation comes first, then the archive start, then one compressed entry for each
// non-empty list record. The names gathered in the delete list are acted on only at the very end;
// the missing-comment and break exits drop the list instead.
void RunCreateSeaCommand(const EngineRequest& request, CommandFiles& files) {
    CommandState state(request);
    if (!StartCommand(state, request, files.archive, true, kSeaTitle, 25)) return;
    PackAheadOf(state, request, ListedFiles(files.request));
    os::File deleteList;
    CreateDeleteList(request, deleteList);

    ArchiveHeader header;
    std::string comment;
    if (!request.commentFile.empty()) {
        // Read before the archive start is written, because the header there carries the comment
        // length.
        const std::optional<std::string> text = ReadCommentFile(request.commentFile);
        if (!text) {
            MessageWindow(CommentMissingText(request.commentFile));
            DropDeleteList(request, deleteList);
            return;
        }
        comment = *text;
    }
    // The joined file holds the stub; the archive follows it unchanged. Until it is complete,
    // the joined file is erased at a break or a fatal exit, stub included.
    uint32_t stubLength = 0;
    CheckOrExit(os::Size(files.archive, stubLength));
    // With a stub of 20000 bytes, the archive's first byte lands at offset 20000.
    CheckOrExit(os::Seek(files.archive, stubLength));
    // Held in an optional so that the guard can be ended before the function returns.
    std::optional<ScopedOutputFile> joined;
    joined.emplace(files.archive, request.archivePath);
    header.fileCount = request.selectedFiles;
    header.byteTotal = static_cast<uint32_t>(request.selectedBytes);
    header.commentLength = static_cast<uint16_t>(comment.size());
    WriteArchiveStart(files.archive, header, comment);

    uint32_t records = 0;
    CheckOrExit(os::RecordCount(files.request, records));
    CompressRun compress = MakeCompressRun(request, state);
    // The count includes the header records, so a file of ten records gives two passes, at indexes
    // 8 and 9.
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(os::SeekRecord(files.request, index));
        CheckOrExit(ReadTextRecord(files.request, record));
        if (record.empty()) continue;
        ExitOnFault(CompressEntry(compress, files.archive, record));
        // Reached only after the entry's result has passed ExitOnFault.
        AddToDeleteList(request, deleteList, record);
        // Tested after each entry. Returning here skips DeleteArchivedFiles, so the names listed
        // so far are not acted on.
        if (compress.breakFlag) {
            joined->CloseAndErase();
            os::Close(files.request);
            DropDeleteList(request, deleteList);
            return;
        }
    }
    HideCursor();
    os::Close(files.request);
    CheckOrExit(os::Close(files.archive));
    // Ends the erase guard only after the close has succeeded; ended earlier, a failed close could
    // leave a partial file behind.
    joined.reset();
    os::MakeExecutable(request.archivePath);
    // Kept last, so that source files are handled only once the finished archive is closed.
    DeleteArchivedFiles(request, deleteList);
}

void RunCreateSea(const EngineRequest& request, CommandFiles& files) {
    RunCreateSeaCommand(request, files);
}

}  // namespace zeb
