// add_command.h — "add", "update" and "freshen": rebuild an archive with files from disk, and
// the pieces the other packing commands share (archive comment, delete list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/compress_entry.h"
#include "engine/engine_state.h"
#include "engine/engine_texts.h"
#include "os/files.h"

namespace zeb {

enum class AddKind { Add, Update, Freshen };

// The key that pairs an archive entry with a list record: name and extension, no dot.
std::string EntryKey(const EntryHeader& header);
// The same for a request record; a leading backslash is dropped first.
std::string RecordKey(std::string_view record);

// The archive comment of the request's comment file: its first 8192 bytes. None when the file
// is not there (the caller shows its message and ends).
std::optional<std::string> ReadCommentFile(std::string_view path);
// "Datei ", the path, " nicht gefunden".
std::string CommentMissingText(std::string_view path);

// The packing commands' settings for CompressEntry: the request's password, the command's
// codec memory, progress window and threads.
CompressRun MakeCompressRun(const EngineRequest& request, CommandState& state);
// Small files of the list read and packed on the command's threads ahead of their entries,
// expected in the order given (one met out of order is packed by its entry as usual).
void PackAheadOf(CommandState& state, const EngineRequest& request,
                 const std::vector<std::string>& paths);
// The list records from record 9 on that name a file, in list order.
std::vector<std::string> ListedFiles(os::File& request);

// The archive header and comment at the current position of the output.
void WriteArchiveStart(os::File& out, const ArchiveHeader& header, std::string_view comment);

// The delete list: created empty when delete-after-archiving is on; one record per packed file.
void CreateDeleteList(const EngineRequest& request, os::File& list);
void AddToDeleteList(const EngineRequest& request, os::File& list, std::string_view record);
// Erases the listed files ("Deleting " and the name in an info window each), stopping early on
// Esc; then erases the list. An erase that fails is passed over.
void DeleteArchivedFiles(const EngineRequest& request, os::File& list);
// Closes and erases the delete list without deleting anything.
void DropDeleteList(const EngineRequest& request, os::File& list);

void RunAddCommand(const EngineRequest& request, CommandFiles& files, AddKind kind);

}  // namespace zeb
