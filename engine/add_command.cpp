// add_command.cpp — "add", "update" and "freshen".
#include "engine/add_command.h"

#include <algorithm>
#include <vector>

#include "archive/merge_files.h"
#include "codec/codec_memory.h"
#include "engine/commands.h"
#include "engine/extract_command.h"
#include "engine/request_file.h"
#include "os/dos.h"
#include "os/find.h"
#include "os/screen.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/screen_routines.h"
#include "support/temp_archive.h"

namespace zeb {

// Rebuilds an archive with files from disk; add, update and freshen share the class Adding and
// differ by its kind. Run writes the header and comment to the output and loads the list records
// into items_. MergeOldEntries and PackRemaining then drive the work and call back into Adding to
// pack files, count kept ones and blank used records. The output stays under a guard until it is
// closed; a temporary one is then copied over the archive, and only after that are the listed
// files erased. The free functions at the top supply the keys, comment, settings and delete list.
std::string EntryKey(const EntryHeader& header) {
    return EntryNamePart(header) + EntryExtensionPart(header);
}

// Must build its text just as EntryKey does, since PackingOrder pairs the two by plain string
// comparison.
std::string RecordKey(std::string_view record) {
    if (!record.empty() && record.front() == '\\') record.remove_prefix(1);
    const StoredNames names = StoredNamesOf(record);
    return names.name + names.extension;
}

std::optional<std::string> ReadCommentFile(std::string_view path) {
    os::Search search;
    os::SearchRec found;
    // Any error of the search counts as a missing file and is left to the caller to report; errors
    // after this point end the program.
    if (os::FindFirst(path, os::kAttrArchive, search, found) != 0) return std::nullopt;
    os::File file;
    CheckOrExit(os::Open(file, path, os::Access::Read));
    uint32_t size = 0;
    CheckOrExit(os::Size(file, size));
    std::string comment(std::min(size, kMaxArchiveComment), '\0');
    const os::IoResult r =
        os::Read(file, {reinterpret_cast<uint8_t*>(comment.data()), comment.size()});
    if (r.error != 0) IoErrorExit(r.error);
    // A read may deliver less than asked for; the string is cut to it because the caller takes the
    // header's commentLength from its size.
    comment.resize(r.count);
    os::Close(file);
    return comment;
}

std::string CommentMissingText(std::string_view path) {
    return std::string(kFilePrefix) + std::string(path) + std::string(kNotFoundSuffix);
}

// The result points into state, which must outlive it. Without threads or files packed ahead the
// matching pointers are null.
CompressRun MakeCompressRun(const EngineRequest& request, CommandState& state) {
    CompressRun compress;
    compress.memory = &state.codec;
    compress.passwordSet = !request.password.empty();
    compress.passwordKey = request.key;
    compress.progress = &state.progress;
    compress.threads = state.threads ? &*state.threads : nullptr;
    compress.ahead = state.ahead ? &*state.ahead : nullptr;
    return compress;
}

namespace {
constexpr uint8_t kAnyFile =
    os::kAttrReadOnly | os::kAttrHidden | os::kAttrSystem | os::kAttrArchive;
}  // namespace

void PackAheadOf(CommandState& state, const EngineRequest& request,
                 const std::vector<std::string>& paths) {
    // Without threads state.ahead is left alone, and each entry packs its own file.
    if (!state.threads) return;
    std::vector<AheadFile> ahead;
    for (const std::string& path : paths) {
        os::Search search;
        os::SearchRec found;
        // A file that is not found or is below kAheadFileMinimum is left out without an error.
        if (os::FindFirst(path, kAnyFile, search, found) == 0 && found.size >= kAheadFileMinimum)
            ahead.push_back({path, found.size});
    }
    state.ahead.emplace(*state.threads, static_cast<Method>(request.method), std::move(ahead));
}

std::vector<std::string> ListedFiles(os::File& request) {
    uint32_t records = 0;
    CheckOrExit(os::RecordCount(request, records));
    CheckOrExit(os::SeekRecord(request, kFirstListRecord));
    std::vector<std::string> files;
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(ReadTextRecord(request, record));
        // Blank records are dropped, so a position in the result does not give the record number.
        if (!record.empty()) files.push_back(std::move(record));
    }
    return files;
}

// header.commentLength must already equal comment.size(), because the first entry is later looked
// for right behind that many comment bytes.
void WriteArchiveStart(os::File& out, const ArchiveHeader& header, std::string_view comment) {
    const ArchiveHeaderBytes bytes = EncodeArchiveHeader(header);
    WriteOrExit(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    WriteOrExit(out, comment);
}

void CreateDeleteList(const EngineRequest& request, os::File& list) {
    // When nothing is to be deleted the list stays closed, which is what DropDeleteList tests for.
    if (request.deleteAfter) CheckOrExit(CreateRecordFile(list, request.deleteListPath));
}

void AddToDeleteList(const EngineRequest& request, os::File& list, std::string_view record) {
    if (request.deleteAfter) CheckOrExit(WriteTextRecord(list, record));
}

void DeleteArchivedFiles(const EngineRequest& request, os::File& list) {
    if (!request.deleteAfter) return;
    uint32_t count = 0;
    CheckOrExit(os::RecordCount(list, count));
    // Writing the records left the position at the end of the list, so reading has to go back to
    // the first one.
    CheckOrExit(os::SeekRecord(list, 0));
    for (uint32_t i = 0; i < count && !EscPressed(); ++i) {
        std::string path;
        CheckOrExit(ReadTextRecord(list, path));
        InfoWindow(std::string(kDeleting) + path);
        // Leaves the archive attribute alone set, which clears read-only; DOS refuses to erase a
        // read-only file.
        os::SetAttributes(path, os::kAttrArchive);
        os::Erase(path);
    }
    // Reached after Esc as well: the list goes, and the files not yet erased stay on disk.
    DropDeleteList(request, list);
}

void DropDeleteList(const EngineRequest& request, os::File& list) {
    if (!list.IsOpen()) return;
    os::Close(list);
    os::Erase(request.deleteListPath);
}

namespace {

// One run of "add", "update" or "freshen". The output is the temporary archive, or the new
// archive itself when it is written in place; until the command completes it is registered
// for erasure, so a break or a fatal exit never leaves a half-written archive.
class Adding : public MergeFrontEnd {
  public:
    Adding(const EngineRequest& request, CommandFiles& files, AddKind kind)
        : request_(request), files_(files), state_(request), kind_(kind) {}
    void Run();

    // MergeFrontEnd: the key is the name alone; Esc is polled while freshening.
    std::string EntryKey(const ArchiveEntry& entry) override { return zeb::EntryKey(entry.header); }
    // Freshen() is tested first, so add and update do not poll Esc here. When this returns true,
    // Break has already abandoned the command.
    bool StopAtEntry() override { return Freshen() && Break(); }
    bool StopInSearch() override { return Freshen() && Break(); }
    void Matched(size_t item) override { BlankRecord(item); }
    bool Pack(size_t item, bool replacing) override;
    bool Kept(size_t item, const os::SearchRec& disk) override;
    void Damaged(uint32_t) override { Damaged(); }

  private:
    bool Freshen() const { return kind_ == AddKind::Freshen; }
    void CreateTemp();
    // A break or refusal after the output exists: the old archive stays as it was.
    void Abandon();
    void Damaged();
    // The files in the order the merge packs them: those an old entry matches in the
    // archive's order (update and freshen keep some of them), then the others in list order
    // (not for freshen).
    std::vector<std::string> PackingOrder();
    bool FirstPass();   // false: the command ended
    bool SecondPass();  // false: the command ended
    void BlankRecord(size_t item);
    // Esc pressed: the command ends as broken off.
    bool Break();

    const EngineRequest& request_;
    CommandFiles& files_;
    CommandState state_;
    AddKind kind_;
    os::File temp_;
    // Points to temp_ or to files_.archive and is null until Run has chosen between them.
    os::File* out_ = nullptr;
    // Guards the file out_ points to. It is declared after temp_, so it is destroyed while temp_
    // still exists.
    std::optional<ScopedOutputFile> outGuard_;
    // Guards a newly created archive while its contents are still going to the temporary one.
    std::optional<ScopedOutputFile> newArchiveGuard_;
    os::File deleteList_;
    std::vector<MergeItem> items_;         // records 9 onward; blanked ones are used
    std::optional<CompressRun> compress_;  // of the pass under way
    uint32_t archiveSize_ = 0;
    // Offset of the first old entry, behind the old header and the old comment.
    uint32_t firstEntry_ = 0;
};

void Adding::CreateTemp() {
    CheckOrExit(os::Create(temp_, request_.tempArchivePath, os::CreateKind::Private));
    // The guard follows the creation at once, so that an exit at any later step finds the file
    // registered.
    outGuard_.emplace(temp_, request_.tempArchivePath);
    out_ = &temp_;
}

void Adding::Abandon() {
    os::Close(files_.archive);
    // The guard is empty when an add or update is refused over the archive header or the comment
    // file, since its output is created only after both checks.
    if (outGuard_) outGuard_->CloseAndErase();
    os::Close(files_.request);
    DropDeleteList(request_, deleteList_);
}

void Adding::Damaged() {
    MessageWindow(std::string(kArchivePrefix) + request_.archiveDisplayName +
                  std::string(kind_ == AddKind::Add ? kDestroyed : kIsDamaged));
    Abandon();
}

// Does the cleanup itself, so a caller that gets true only has to return.
bool Adding::Break() {
    if (!EscPressed()) return false;
    Abandon();
    return true;
}

void Adding::BlankRecord(size_t item) {
    // Item 0 is record 9, so item 3 is record 12. This moves the position in the request file,
    // which is why Run reads all records before the merge starts.
    CheckOrExit(os::SeekRecord(files_.request, kFirstListRecord + static_cast<uint32_t>(item)));
    CheckOrExit(WriteTextRecord(files_.request, ""));
}

bool Adding::Pack(size_t item, bool replacing) {
    ExitOnFault(CompressEntry(*compress_, *out_, items_[item].request));
    // The record is added even if packing was broken off; Abandon then drops the list, so no file
    // is erased for it.
    AddToDeleteList(request_, deleteList_, items_[item].request);
    if (!compress_->breakFlag) return true;
    if (replacing && kind_ == AddKind::Update) MessageWindow(kUserBreak);
    Abandon();
    return false;
}

bool Adding::Kept(size_t, const os::SearchRec& disk) {
    // A file whose old entry is kept still counts with its size on disk, so the progress display
    // takes it in although nothing is packed.
    state_.progress.CountFile(disk.size);
    return !Break();
}

// With the list A, B, C and an archive holding C, X, A, the order is C, A, B, or just C, A for
// freshen. Paths are copied, not moved, because items_ is still needed by the merge.
std::vector<std::string> Adding::PackingOrder() {
    std::vector<bool> matched(items_.size(), false);
    std::vector<std::string> order;
    for (uint32_t position = firstEntry_; request_.archiveExisted && position < archiveSize_;) {
        ArchiveEntry entry;
        int error = 0;
        if (ReadEntryAt(files_.archive, position, archiveSize_, entry, error) != WalkStatus::Entry)
            break;  // the merge meets it itself
        position = entry.End();
        if (IsPassedOver(entry.header)) continue;
        const std::string key = zeb::EntryKey(entry.header);
        for (size_t i = 0; i < items_.size(); ++i) {
            // Each item is matched once, so a second old entry of the same name goes on to the
            // next item with that key, if there is one.
            if (items_[i].used || matched[i] || items_[i].key != key) continue;
            matched[i] = true;
            order.push_back(items_[i].request);
            break;
        }
    }
    // The test of Freshen() in the condition skips this loop altogether for freshen, which adds no
    // new files.
    for (size_t i = 0; i < items_.size() && !Freshen(); ++i)
        if (!items_[i].used && !matched[i]) order.push_back(items_[i].request);
    return order;
}

bool Adding::FirstPass() {
    // Pack dereferences compress_, so the run must exist before the merge makes its first call.
    compress_.emplace(MakeCompressRun(request_, state_));
    const MergeKind kind = kind_ == AddKind::Add      ? MergeKind::Add
                           : kind_ == AddKind::Update ? MergeKind::Update
                                                      : MergeKind::Freshen;
    const MergeResult result = MergeOldEntries(files_.archive, firstEntry_, archiveSize_, *out_,
                                               kind, request_.attributeMask, items_, *this);
    ExitOnFault(result.fault);
    return result.done;
}

bool Adding::SecondPass() {
    // Replaces the first pass's run with a new one; for a new archive this is the first run made.
    compress_.emplace(MakeCompressRun(request_, state_));
    const MergeResult result = PackRemaining(items_, *this);
    ExitOnFault(result.fault);
    return result.done;
}

void Adding::Run() {
    const int centre = kind_ == AddKind::Add ? 36 : kind_ == AddKind::Update ? 36 : 35;
    if (!StartCommand(state_, request_, files_.archive, true,
                      kind_ == AddKind::Add ? kAddingTitle : kUpdatingTitle, centre))
        return;
    ProgressWindow& progress = state_.progress;
    CreateDeleteList(request_, deleteList_);
    // Only freshen has its output before the header and comment checks; add and update create
    // theirs once both have passed.
    if (Freshen()) CreateTemp();

    ArchiveHeader header;
    std::string comment;
    bool inPlace = false;
    if (request_.archiveExisted) {
        CheckOrExit(os::Size(files_.archive, archiveSize_));
        int error = 0;
        const HeaderStatus status =
            ReadArchiveHeaderAt(files_.archive, 0, archiveSize_, header, error);
        if (status == HeaderStatus::IoError) IoErrorExit(error);
        if (status != HeaderStatus::Ok) {
            Damaged();
            return;
        }
        CheckOrExit(ReadBytesAt(files_.archive, kArchiveHeaderSize, header.commentLength, comment));
        // Taken from the old comment's length before a comment file can change it. If a 100 byte
        // comment gives way to one of 20, the old entries still start 100 bytes behind the header.
        firstEntry_ = kArchiveHeaderSize + header.commentLength;
    } else {
        // A new archive on drive 3 is written directly, one on drive 2 goes through the temporary
        // file and is copied.
        inPlace = !Freshen() && request_.archiveDrive > 2;
    }
    if (!request_.commentFile.empty()) {
        const std::optional<std::string> text = ReadCommentFile(request_.commentFile);
        if (!text) {
            MessageWindow(kind_ == AddKind::Add ? Format(kCommentMissingAdd, {request_.commentFile})
                                                : CommentMissingText(request_.commentFile));
            Abandon();
            return;
        }
        comment = *text;
        // The cast loses nothing, as ReadCommentFile returns at most 8192 bytes.
        header.commentLength = static_cast<uint16_t>(comment.size());
    }
    if (!Freshen()) {
        if (inPlace) {
            out_ = &files_.archive;
            outGuard_.emplace(files_.archive, request_.archiveWritePath);
        } else {
            CreateTemp();
        }
    }
    if (!request_.archiveExisted && !inPlace)
        newArchiveGuard_.emplace(files_.archive, request_.archiveWritePath);
    WriteArchiveStart(*out_, header, comment);

    uint32_t records = 0;
    CheckOrExit(os::RecordCount(files_.request, records));
    CheckOrExit(os::SeekRecord(files_.request, kFirstListRecord));
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(ReadTextRecord(files_.request, record));
        MergeItem item;
        item.key = RecordKey(record);
        // A blank record stays in items_ marked as used instead of being skipped, so that item
        // numbers keep matching record numbers for BlankRecord. Both this and the key must be
        // taken before the record is moved away.
        item.used = record.empty();
        item.request = std::move(record);
        items_.push_back(std::move(item));
    }

    // Has to come after items_ is filled and before the first pass, because MakeCompressRun picks
    // up state.ahead when a pass starts.
    PackAheadOf(state_, request_, PackingOrder());
    // A pass that returns false has already cleaned up, so nothing remains but to return.
    if (request_.archiveExisted && !FirstPass()) return;
    if (!Freshen() && !SecondPass()) return;

    progress.ShowBytesDone();
    progress.ShowFullBar();
    // The last point at which Esc can still discard the output and keep the old archive.
    if (EscPressed()) {
        Abandon();
        return;
    }
    progress.RestoreWorkingWindow();
    HideCursor();
    os::Close(files_.request);
    // Closed while the guards still stand, so that a failing close ends the program with the
    // output still registered for erasure.
    CheckOrExit(os::Close(*out_));
    // The output is complete: from here on it is no longer erased at an exit.
    newArchiveGuard_.reset();
    outGuard_.reset();
    // Stays true for an archive written in place, which needs no copy.
    bool replaced = true;
    if (!inPlace) {
        replaced = CopyTempArchive(files_.archive, request_.archiveWritePath, request_.archiveDrive,
                                   request_.workDirectory) == TempCopyResult::Replaced;
    }
    // Files are erased only once the archive that holds them is in place.
    if (replaced) {
        DeleteArchivedFiles(request_, deleteList_);
    } else {
        // The copy did not replace the archive, so the files on disk are kept and only their list
        // is erased.
        DropDeleteList(request_, deleteList_);
    }
}

}  // namespace

void RunAddCommand(const EngineRequest& request, CommandFiles& files, AddKind kind) {
    // The object lives only for this statement, so its guards and buffers are gone when the
    // command returns, whichever way Run ended.
    Adding(request, files, kind).Run();
}

void RunAdd(const EngineRequest& request, CommandFiles& files) {
    RunAddCommand(request, files, AddKind::Add);
}
void RunUpdate(const EngineRequest& request, CommandFiles& files) {
    RunAddCommand(request, files, AddKind::Update);
}
void RunFreshen(const EngineRequest& request, CommandFiles& files) {
    RunAddCommand(request, files, AddKind::Freshen);
}

}  // namespace zeb
