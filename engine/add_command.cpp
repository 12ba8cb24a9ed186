// add_command.cpp — "add", "update" and "freshen".
#include "engine/add_command.h"

#include <algorithm>
#include <vector>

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

std::string EntryKey(const EntryHeader& header) {
    return EntryNamePart(header) + EntryExtensionPart(header);
}

std::string RecordKey(std::string_view record) {
    if (!record.empty() && record.front() == '\\') record.remove_prefix(1);
    const StoredNames names = StoredNamesOf(record);
    return names.name + names.extension;
}

std::optional<std::string> ReadCommentFile(std::string_view path) {
    os::Search search;
    os::SearchRec found;
    if (os::FindFirst(path, os::kAttrArchive, search, found) != 0) return std::nullopt;
    os::File file;
    CheckOrExit(os::Open(file, path, os::Access::Read));
    uint32_t size = 0;
    CheckOrExit(os::Size(file, size));
    std::string comment(std::min(size, kMaxArchiveComment), '\0');
    const os::IoResult r =
        os::Read(file, {reinterpret_cast<uint8_t*>(comment.data()), comment.size()});
    if (r.error != 0) IoErrorExit(r.error);
    comment.resize(r.count);
    os::Close(file);
    return comment;
}

std::string CommentMissingText(std::string_view path) {
    return std::string(kFilePrefix) + std::string(path) + std::string(kNotFoundSuffix);
}

CompressRun MakeCompressRun(EngineRun& run) {
    CompressRun compress;
    compress.memory = &run.codec;
    compress.passwordSet = !run.password.empty();
    compress.passwordKey = run.key;
    compress.progress = &run.progress;
    return compress;
}

void WriteArchiveStart(os::File& out, const ArchiveHeader& header, std::string_view comment) {
    const ArchiveHeaderBytes bytes = EncodeArchiveHeader(header);
    WriteOrExit(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    WriteOrExit(out, comment);
}

void CreateDeleteList(EngineRun& run, os::File& list) {
    if (run.deleteAfter) CheckOrExit(CreateRecordFile(list, run.deleteListPath));
}

void AddToDeleteList(EngineRun& run, os::File& list, std::string_view record) {
    if (run.deleteAfter) CheckOrExit(WriteTextRecord(list, record));
}

void DeleteArchivedFiles(EngineRun& run, os::File& list) {
    if (!run.deleteAfter) return;
    uint32_t count = 0;
    CheckOrExit(os::RecordCount(list, count));
    CheckOrExit(os::SeekRecord(list, 0));
    for (uint32_t i = 0; i < count && !EscPressed(); ++i) {
        std::string path;
        CheckOrExit(ReadTextRecord(list, path));
        InfoWindow(std::string(kDeleting) + path);
        os::SetAttributes(path, os::kAttrArchive);
        os::Erase(path);
    }
    DropDeleteList(run, list);
}

void DropDeleteList(EngineRun& run, os::File& list) {
    if (!list.IsOpen()) return;
    os::Close(list);
    os::Erase(run.deleteListPath);
}

namespace {

// One run of "add", "update" or "freshen". The output is the temporary archive, or the new
// archive itself when it is written in place; until the command completes it is registered
// for erasure, so a break or a fatal exit never leaves a half-written archive.
class Adding {
  public:
    Adding(EngineRun& run, AddKind kind) : run_(run), kind_(kind) {}
    void Run();

  private:
    bool Freshen() const { return kind_ == AddKind::Freshen; }
    void CreateTemp();
    // A break or refusal after the output exists: the old archive stays as it was.
    void Abandon();
    void Damaged();
    bool FirstPass();   // false: the command ended
    bool SecondPass();  // false: the command ended
    void BlankRecord(size_t item);

    EngineRun& run_;
    AddKind kind_;
    os::File temp_;
    os::File* out_ = nullptr;
    std::optional<ScopedOutputFile> outGuard_;
    std::optional<ScopedOutputFile> newArchiveGuard_;
    os::File deleteList_;
    std::vector<std::string> list_;  // records 9 onward; blanked ones are empty
    uint32_t archiveSize_ = 0;
    uint32_t firstEntry_ = 0;
};

void Adding::CreateTemp() {
    CheckOrExit(os::Create(temp_, run_.tempArchivePath, os::CreateKind::Private));
    outGuard_.emplace(temp_, run_.tempArchivePath);
    out_ = &temp_;
}

void Adding::Abandon() {
    os::Close(run_.archive);
    if (outGuard_) outGuard_->CloseAndErase();
    os::Close(run_.request);
    DropDeleteList(run_, deleteList_);
}

void Adding::Damaged() {
    MessageWindow(std::string(kArchivePrefix) + run_.archiveDisplayName +
                  std::string(kind_ == AddKind::Add ? kDestroyed : kIsDamaged));
    Abandon();
}

void Adding::BlankRecord(size_t item) {
    list_[item].clear();
    CheckOrExit(os::SeekRecord(run_.request, kFirstListRecord + static_cast<uint32_t>(item)));
    CheckOrExit(WriteTextRecord(run_.request, ""));
}

bool Adding::FirstPass() {
    CompressRun compress = MakeCompressRun(run_);
    uint32_t position = firstEntry_;
    while (position < archiveSize_) {
        if (Freshen() && EscPressed()) {
            run_.userBreak = true;
            Abandon();
            return false;
        }
        ArchiveEntry entry;
        int error = 0;
        const WalkStatus status = ReadEntryAt(run_.archive, position, archiveSize_, entry, error);
        if (status == WalkStatus::IoError) IoErrorExit(error);
        if (status != WalkStatus::Entry) {
            Damaged();
            return false;
        }
        position = entry.End();
        if (IsPassedOver(entry.header)) continue;  // dropped from the new archive
        const std::string key = EntryKey(entry.header);
        std::optional<size_t> match;
        for (size_t i = 0; i < list_.size(); ++i) {
            if (Freshen() && EscPressed()) {
                run_.userBreak = true;
                Abandon();
                return false;
            }
            if (!list_[i].empty() && RecordKey(list_[i]) == key) {
                match = i;
                break;
            }
        }
        if (!match) {
            CopyEntry(run_.archive, *out_, entry.offset, entry.header.entryLength);
            continue;
        }
        const std::string record = list_[*match];
        BlankRecord(*match);
        os::SearchRec disk;  // a file that is gone counts as not newer
        if (kind_ != AddKind::Add) {
            os::Search search;
            if (os::FindFirst(record, run_.attributeMask, search, disk) != 0) disk = {};
        }
        if (kind_ == AddKind::Add ||
            static_cast<int32_t>(disk.time) > static_cast<int32_t>(entry.header.timeStamp)) {
            ExitOnFault(CompressEntry(compress, *out_, record));
            AddToDeleteList(run_, deleteList_, record);
            if (compress.breakFlag) {
                run_.userBreak = true;
                if (kind_ == AddKind::Update) MessageWindow(kUserBreak);
                Abandon();
                return false;
            }
        } else {
            CopyEntry(run_.archive, *out_, entry.offset, entry.header.entryLength);
            run_.progress.CountFile(disk.size);
            if (EscPressed()) {
                run_.userBreak = true;
                Abandon();
                return false;
            }
        }
    }
    return true;
}

bool Adding::SecondPass() {
    CompressRun compress = MakeCompressRun(run_);
    for (const std::string& record : list_) {
        if (record.empty()) continue;
        ExitOnFault(CompressEntry(compress, *out_, record));
        AddToDeleteList(run_, deleteList_, record);
        if (compress.breakFlag) {
            run_.userBreak = true;
            Abandon();
            return false;
        }
    }
    return true;
}

void Adding::Run() {
    const int centre = kind_ == AddKind::Add ? 36 : kind_ == AddKind::Update ? 36 : 35;
    if (!StartCommand(run_, true, kind_ == AddKind::Add ? kAddingTitle : kUpdatingTitle, centre))
        return;
    ProgressWindow& progress = run_.progress;
    CreateDeleteList(run_, deleteList_);
    if (Freshen()) CreateTemp();

    ArchiveHeader header;
    std::string comment;
    bool inPlace = false;
    if (run_.archiveExisted) {
        CheckOrExit(os::Size(run_.archive, archiveSize_));
        int error = 0;
        const HeaderStatus status =
            ReadArchiveHeaderAt(run_.archive, 0, archiveSize_, header, error);
        if (status == HeaderStatus::IoError) IoErrorExit(error);
        if (status != HeaderStatus::Ok) {
            Damaged();
            return;
        }
        CheckOrExit(ReadBytesAt(run_.archive, kArchiveHeaderSize, header.commentLength, comment));
        firstEntry_ = kArchiveHeaderSize + header.commentLength;
    } else {
        inPlace = !Freshen() && run_.archiveDrive > 2;
    }
    if (!run_.commentFile.empty()) {
        const std::optional<std::string> text = ReadCommentFile(run_.commentFile);
        if (!text) {
            MessageWindow(kind_ == AddKind::Add ? Format(kCommentMissingAdd, {run_.commentFile})
                                                : CommentMissingText(run_.commentFile));
            Abandon();
            return;
        }
        comment = *text;
        header.commentLength = static_cast<uint16_t>(comment.size());
    }
    if (!Freshen()) {
        if (inPlace) {
            out_ = &run_.archive;
            outGuard_.emplace(run_.archive, run_.archivePath);
        } else {
            CreateTemp();
        }
    }
    if (!run_.archiveExisted && !inPlace) newArchiveGuard_.emplace(run_.archive, run_.archivePath);
    WriteArchiveStart(*out_, header, comment);

    uint32_t records = 0;
    CheckOrExit(os::RecordCount(run_.request, records));
    CheckOrExit(os::SeekRecord(run_.request, kFirstListRecord));
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(ReadTextRecord(run_.request, record));
        list_.push_back(std::move(record));
    }

    if (run_.archiveExisted && !FirstPass()) return;
    if (!Freshen() && !SecondPass()) return;

    progress.ShowBytesDone();
    progress.ShowFullBar();
    if (EscPressed()) {
        run_.userBreak = true;
        Abandon();
        return;
    }
    progress.RestoreWorkingWindow();
    HideCursor();
    os::Close(run_.request);
    CheckOrExit(os::Close(*out_));
    // The output is complete: from here on it is no longer erased at an exit.
    newArchiveGuard_.reset();
    outGuard_.reset();
    bool replaced = true;
    if (!inPlace) {
        replaced = CopyTempArchive(run_.archive, run_.archivePath, run_.archiveDrive,
                                   run_.workDirectory) == TempCopyResult::Replaced;
    }
    // Files are erased only once the archive that holds them is in place.
    if (replaced) {
        DeleteArchivedFiles(run_, deleteList_);
    } else {
        DropDeleteList(run_, deleteList_);
    }
}

}  // namespace

void RunAddCommand(EngineRun& run, AddKind kind) { Adding(run, kind).Run(); }

void RunAdd(EngineRun& run) { RunAddCommand(run, AddKind::Add); }
void RunUpdate(EngineRun& run) { RunAddCommand(run, AddKind::Update); }
void RunFreshen(EngineRun& run) { RunAddCommand(run, AddKind::Freshen); }

}  // namespace zeb
