// cli_pack.cpp — a, u, f, m and s: the engine's packing passes on the entry compression driver,
// written beside the archive and renamed over it when complete; volume sets of a chosen size.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_format.h"
#include "archive/compress_entry.h"
#include "archive/extract_entry.h"
#include "archive/merge_files.h"
#include "archive/program_memory.h"
#include "archive/volume_set.h"
#include "cli/cli_archive.h"
#include "cli/cli_commands.h"
#include "cli/cli_host.h"
#include "cli/cli_inputs.h"
#include "cli/cli_pipes.h"
#include "cli/cli_progress.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "cli/cli_walk.h"
#include "cli/host_files.h"
#include "codec/codec_memory.h"
#include "engine/add_command.h"
#include "engine/request_file.h"
#include "os/codepage.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/find.h"
#include "os/process.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/temp_archive.h"

namespace zeb::cli {
namespace {

// A volume must hold its archive header, a continuation header and the rest of a whole block.
constexpr uint32_t kMinVolumeSize = kArchiveHeaderSize + kEntryHeaderSize + 32003;
constexpr int32_t kMinFirstVolume = 10000;
constexpr size_t kMaxCommentFile = 1u << 20;
// Offsets and lengths of an archive hold 32 bits; a little is left for the last entry header.
constexpr uint64_t kLargestArchive = 0xFFFF0000ull;

enum class Kind { Add, Update, Freshen };

std::string_view Bytes(const ArchiveHeaderBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What pairs a file with an entry: stored path, name and extension, as zip pairs them, so
// that A\MAKEFILE and B\MAKEFILE are two entries. (The engine pairs by name and extension
// alone: the shell packs from one folder at a time.)
std::string PathKey(std::string_view path, std::string_view name, std::string_view extension) {
    return os::DosUpper(path) + "|" + os::DosUpper(name) + "." + os::DosUpper(extension);
}

std::string PathKeyOf(const ArchiveEntry& entry) {
    return PathKey(entry.path, EntryNamePart(entry.header), EntryExtensionPart(entry.header));
}

std::string PathKeyOf(const PackItem& item) {
    const StoredNames names = StoredNamesOf(item.request);
    return PathKey(names.path, names.name, names.extension);
}

// How an item is named in the output: its host name, and the DOS name it became when that
// differs (always with -v).
std::string ItemText(const PackItem& item, int verbose) {
    std::string text = item.host;
    if (item.renamed || verbose > 0) text += Format(kPackedAs, {Printable(item.request)});
    return text;
}

class Report {
  public:
    Report(const Options& options, ProgressLine& line) : options_(options), line_(line) {}
    void Line(std::string_view text) {
        if (options_.quiet) return;
        line_.Clear();
        WriteOut(std::string(text) + "\n");
    }

  private:
    const Options& options_;
    ProgressLine& line_;
};

// The comment file of --comment: its text as code page 437 with DOS line ends, at most 8192
// bytes (characters code page 437 cannot hold raise a warning). None (after a complaint) when
// it cannot be read.
std::optional<std::string> ReadCommentOption(const std::string& hostPath, int& code,
                                             Outcome& outcome) {
    const std::string shown = PrintableHost(hostPath);
    const std::optional<std::string> dos = DosPathOf(hostPath);
    os::File file;
    const int error = dos ? os::Open(file, *dos, os::Access::Read) : os::kFileNotFound;
    if (error != 0) {
        Complain(Format(kCannotOpenCommentFile, {shown, ErrorText(error)}));
        code = kExitCannotOpen;
        return std::nullopt;
    }
    std::string text(kMaxCommentFile, '\0');
    const os::IoResult r = os::Read(file, {reinterpret_cast<uint8_t*>(text.data()), text.size()});
    CheckOrExit(r.error);
    text.resize(r.count);
    HostComment comment = CommentFromHost(text);
    if (comment.replaced) {
        Complain(kCommentReplaced);
        outcome.Raise(kExitWarning);
    }
    if (comment.cp437.size() > kMaxArchiveComment) comment.cp437.resize(kMaxArchiveComment);
    return std::move(comment.cp437);
}

// Volumes of a fixed size, written under names of their own beside the first one; they get
// their names when the whole set is complete. Ctrl+C stops at a change.
class FixedVolumes : public VolumePolicy {
  public:
    FixedVolumes(std::string directory, uint32_t size, PendingFiles& temps)
        : directory_(std::move(directory)), size_(size), temps_(temps) {}

    std::optional<int32_t> Room(const std::string&) override {
        if (Interrupted()) return std::nullopt;
        return static_cast<int32_t>(size_);
    }
    IoFault Create(os::File& archive, const std::string&) override {
        std::string next;
        if (const int error = os::CreateBeside(archive, directory_, next); error != 0)
            return IoFault::Io(error);
        temps_.Add(next);
        // a volume of the set, not a private file
        if (const int error = os::GiveNewFileMode(archive); error != 0) return IoFault::Io(error);
        SetActivity(Format(kWritingVolume, {temps_.Paths().size()}));
        return {};
    }

  private:
    std::string directory_;
    uint32_t size_;
    PendingFiles& temps_;  // every volume written, the first one included
};

class Packing : public MergeFrontEnd {
  public:
    explicit Packing(const Options& options)
        : o_(options),
          line_(!options.quiet && StderrIsTerminal()),
          report_(options, line_),
          progress_(line_) {}
    int Run();

    // MergeFrontEnd: the key is the stored path and name; Ctrl+C stops before each entry.
    // With a host entry, entries and files pair by long path (HostPairing).
    std::string EntryKey(const ArchiveEntry& entry) override {
        current_ = entry;
        return pairing_ ? pairing_->EntryKey(entry, PathKeyOf(entry)) : PathKeyOf(entry);
    }
    bool StopAtEntry() override { return StopOnInterrupt(); }
    bool StopBeforeNew() override { return StopOnInterrupt(); }
    bool Pack(size_t item, bool replacing) override;
    bool Kept(size_t item, const os::SearchRec& disk) override;
    void Damaged(uint32_t position) override;

  private:
    int Prepare();
    int PackInto(os::File& out);
    bool StopOnInterrupt();
    void Pack(CompressRun& run, os::File& out, PackItem& item, std::string_view verb);
    int PackVolumes();
    int Finish(os::File& out, const std::string& tempPath);
    // True, after a complaint, when the archive written so far outgrows its 32-bit offsets
    // (known: its size, when known; else it is asked for).
    bool Outgrown(os::File& out, std::optional<uint32_t> known = std::nullopt);
    void EraseMoved();

    const Options& o_;
    ProgressLine line_;
    Report report_;
    CliProgress progress_;
    Outcome outcome_;
    Kind kind_ = Kind::Add;
    bool sea_ = false;
    std::string password_;
    ArchiveTarget target_;
    std::string quotedTarget_;  // the archive as a message names it while it is written
    OpenedArchive old_;
    std::vector<PackItem> items_;
    std::vector<size_t> packed_;  // items written into the archive
    size_t kept_ = 0;
    size_t unopened_ = 0;  // items passed over when they were to be packed
    std::optional<std::string> newComment_;
    CodecMemory memory_;
    std::optional<BlockThreads> threads_;  // host memory beside the program's budget
    std::optional<PackAhead> ahead_;       // files packed on the threads ahead
    os::RewriteLock lock_;                 // held to the end of the run
    std::vector<std::string> names_;       // as given
    HostView oldHost_;                     // the old archive's host table
    // The merge under way: where it packs, with what, and the exit code it stopped with.
    os::File* out_ = nullptr;
    CompressRun* run_ = nullptr;
    int mergeCode_ = 0;
    std::optional<HostPairing> pairing_;
    ArchiveEntry current_;  // the old entry the merge is at
};

int Packing::Prepare() {
    sea_ = o_.command == Command::SelfExtracting;
    kind_ = o_.command == Command::Update    ? Kind::Update
            : o_.command == Command::Freshen ? Kind::Freshen
                                             : Kind::Add;
    int code = 0;
    const std::optional<std::vector<std::string>> given = GivenNames(o_, kFileNames, code);
    if (!given) return code;
    const std::vector<std::string>& names = *given;
    names_ = names;
    const std::optional<std::string> password = ObtainPassword(o_, true, code);
    if (!password) return code;
    password_ = *password;
    if (o_.commentFile) {
        newComment_ = ReadCommentOption(*o_.commentFile, code, outcome_);
        if (!newComment_) return code;
    }
    if (o_.volumeSize) {
        if (*o_.volumeSize < kMinVolumeSize) {
            Complain(Format(kVolumeTooSmall, {kMinVolumeSize}));
            return kExitUsage;
        }
        const size_t commentSize = newComment_ ? newComment_->size() : 0;
        if (static_cast<int64_t>(*o_.volumeSize) - static_cast<int64_t>(commentSize) -
                static_cast<int64_t>(kArchiveHeaderSize) <
            kMinFirstVolume) {
            Complain(kFirstVolumeTooSmall);
            return kExitUsage;
        }
    }
    std::optional<ArchiveTarget> target =
        LocateArchive(o_.archive, sea_ ? ".exe" : ".zeb", kind_ != Kind::Freshen, code);
    if (!target) return code;
    target_ = *target;
    if (const int locked =
            LockArchive(target_, sea_ ? ".exe" : ".zeb", kind_ != Kind::Freshen, lock_);
        locked != 0)
        return locked;
    if (target_.existed && (sea_ || o_.volumeSize) && o_.overwrite != Overwrite::Always) {
        Complain(Format(kAlwaysMadeNew,
                        {PrintableHost(target_.host), sea_ ? kSelfExtracting : kVolumeSet}));
        return kExitUsage;
    }
    if (target_.existed && !sea_ && !o_.volumeSize) {
        if (const int error = OpenArchive(target_, old_); error != 0) return error;
        if (old_.base != 0) {
            Complain(Format(kIsSelfExtracting, {PrintableHost(target_.host)}));
            return kExitUsage;
        }
    }
    // A new archive packs its files at its known end, where a file that cannot be opened is
    // passed over when it is packed: it is opened once. A merge, and the headers that count
    // the files in advance, need to know before.
    const bool checkReadable = target_.existed || sea_ || o_.volumeSize;
    items_ = CollectInputs(o_, names, target_.dos, outcome_, checkReadable);
    if (Interrupted()) return kExitInterrupted;
    if (items_.empty()) {  // nothing is written, an old archive stays as it was
        Complain(Format(kNothingToPack,
                        {PrintableHost(target_.host), target_.existed ? kIsLeft : kIsNotMade}));
        return Worse(outcome_.Code(), kExitWarning);
    }
    uint64_t total = 0;
    for (const PackItem& item : items_) total += item.size;
    line_.SetTotal(total);
    // What is sure to outgrow the 32-bit offsets is refused before it is begun; how far the
    // data packs is seen only while it is packed (Outgrown).
    const uint64_t fixed =
        items_.size() * (kEntryHeaderSize + 128) + old_.size + kMaxArchiveComment + StubLength();
    if (!o_.volumeSize && fixed >= kLargestArchive) {
        Complain(kCouldOutgrow);
        return kExitUsage;
    }
    // Ultra is the command line's own: a request letter names only the engine's five.
    const Method method =
        o_.method == 'u' ? Method::Ultra : static_cast<Method>(MethodOfLetter(o_.method));
    if (CodecMemorySetup(memory_, method, true, ProgramMemory()) != SetupResult::Ready) {
        Complain(kNoMemoryForPacking);
        return kExitNoMemory;
    }
    const unsigned threads =
        o_.threads != 0 ? o_.threads : std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1) {
        threads_.emplace(threads);
        std::vector<AheadFile> files;
        for (const PackItem& item : items_)
            if (item.size >= kAheadFileMinimum) files.push_back({item.request, item.size});
        ahead_.emplace(*threads_, method, std::move(files));
    }
    if (old_.file.IsOpen() && !o_.dos) oldHost_ = LoadHostView(old_, memory_, true, outcome_);
    return 0;
}

void Packing::Pack(CompressRun& run, os::File& out, PackItem& item, std::string_view verb) {
    if (quotedTarget_.empty()) quotedTarget_ = QuotedWrittenArchive(target_);
    SetWriteFor(Format(kPackingFile, {item.host}), quotedTarget_);  // item.host is printable
    line_.SetName(item.host);
    uint32_t before = 0;
    if (run.archiveEnd)
        before = *run.archiveEnd;
    else
        CheckOrExit(os::Size(out, before));
    run.sourceFull = item.full;
    ExitOnFault(CompressEntry(run, out, item.request));
    run.sourceFull = {};
    if (run.breakFlag) return;
    if (run.unopened != 0) {
        // The stub's header counted the file already: it cannot be passed over.
        if (sea_) ExitOnFault(IoFault::Io(run.unopened));
        line_.Clear();
        Complain(UnreadableText(item, run.unopened));
        outcome_.Raise(kExitWarning);
        ++unopened_;
        return;
    }
    item.seen = run.source;
    uint32_t after = 0;
    if (run.archiveEnd)
        after = *run.archiveEnd;
    else
        CheckOrExit(os::Size(out, after));
    if (o_.quiet) return;  // nothing is reported
    const StoredNames names = StoredNamesOf(item.request);
    const uint32_t packed =
        after - before - kEntryHeaderSize - static_cast<uint32_t>(names.path.size());
    std::string text = std::string(verb) + ItemText(item, o_.verbose);
    if (!o_.volumeSize) text += Format(kPackedRatio, {RatioText(packed, item.size)});
    report_.Line(text);
}

bool Packing::Outgrown(os::File& out, std::optional<uint32_t> known) {
    uint32_t size = known.value_or(0);
    if (!known) CheckOrExit(os::Size(out, size));
    if (size < kLargestArchive) return false;
    line_.Clear();
    Complain(Format(kWouldOutgrow,
                    {PrintableHost(target_.host), target_.existed ? kIsLeft : kIsNotMade}));
    return true;
}

bool Packing::StopOnInterrupt() {
    if (!Interrupted()) return false;
    mergeCode_ = kExitInterrupted;
    return true;
}

bool Packing::Pack(size_t item, bool replacing) {
    Pack(*run_, *out_, items_[item], replacing ? kVerbReplace : kVerbAdd);
    if (run_->breakFlag) {
        mergeCode_ = kExitInterrupted;
        return false;
    }
    if (run_->unopened != 0) return true;  // passed over
    if (Outgrown(*out_, run_->archiveEnd)) {
        mergeCode_ = kExitUsage;
        return false;
    }
    packed_.push_back(item);
    return true;
}

bool Packing::Kept(size_t item, const os::SearchRec& disk) {
    RenameKeptEntry(*out_, old_.file, current_, items_[item], oldHost_);
    ++kept_;
    line_.Add(disk.size);
    if (o_.verbose > 0) report_.Line(Format(kKeptLine, {ItemText(items_[item], o_.verbose)}));
    return true;
}

void Packing::Damaged(uint32_t position) {
    Complain(Format(kArchiveDamagedAtLeft, {PrintableHost(target_.host), position}));
    mergeCode_ = kExitDamaged;
}

int Packing::PackInto(os::File& out) {
    CompressRun run;
    run.memory = &memory_;
    run.passwordSet = !password_.empty();
    run.passwordKey = FoldPasswordKey(password_);
    run.progress = &progress_;
    run.threads = threads_ ? &*threads_ : nullptr;
    run.ahead = ahead_ ? &*ahead_ : nullptr;

    ArchiveHeader header;
    std::string comment;
    if (sea_) {
        SetActivity(std::string(kCopyingStub));
        const std::string stub = StubPath();
        os::File in;
        if (stub.empty() || os::Open(in, stub, os::Access::Read) != 0) {
            if (os::OwnProgramPath().empty())
                Complain(Format(kStubUnmapped, {PrintableHost(os::OwnHostDirectory())}));
            else
                Complain(kNoStub);
            return kExitCannotOpen;
        }
        std::string buffer(kCopyChunk, '\0');
        for (;;) {
            const os::IoResult r =
                os::Read(in, {reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()});
            CheckOrExit(r.error);
            if (r.count == 0) break;
            WriteOrExit(out, std::string_view(buffer).substr(0, r.count));
        }
        header.fileCount = SelectedCount(items_);
        header.byteTotal = SelectedBytes(items_);
    } else if (target_.existed) {
        header = old_.header;
        comment = old_.comment;
    }
    if (newComment_) {
        comment = *newComment_;
        header.commentLength = static_cast<uint16_t>(comment.size());
    }
    SetActivity(Format(kWritingArchive, {PrintableHost(target_.host)}));
    WriteOrExit(out, Bytes(EncodeArchiveHeader(header)));
    WriteOrExit(out, comment);

    std::vector<MergeItem> merged;
    pairing_.emplace(oldHost_, items_);
    // Keys pair files with old entries; a new archive has none.
    merged.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        merged.push_back({items_[i].request,
                          target_.existed ? pairing_->ItemKey(i, PathKeyOf(items_[i])) : "",
                          false});
    }
    out_ = &out;
    run_ = &run;
    if (target_.existed && !sea_) {
        const MergeKind kind = kind_ == Kind::Add       ? MergeKind::Add
                               : kind_ == Kind::Freshen ? MergeKind::Freshen
                                                        : MergeKind::Update;
        const MergeResult result = MergeOldEntries(old_.file, old_.FirstEntry(), old_.size, out,
                                                   kind, o_.hidden ? 0x27 : 0x21, merged, *this);
        ExitOnFault(result.fault);
        if (!result.done) return mergeCode_;
    }
    if (kind_ != Kind::Freshen) {
        // From here on only the files packed write to the archive: its size is followed.
        uint32_t end = 0;
        CheckOrExit(os::Size(out, end));
        CheckOrExit(os::Seek(out, end));
        run.archiveEnd = end;
        if (!PackRemaining(merged, *this).done) return mergeCode_;
    }
    if (unopened_ == items_.size()) {  // nothing is placed
        line_.Clear();
        Complain(Format(kNothingToPack,
                        {PrintableHost(target_.host), target_.existed ? kIsLeft : kIsNotMade}));
        return Worse(outcome_.Code(), kExitWarning);
    }
    return Outgrown(out, run.archiveEnd) ? kExitUsage : 0;
}

int Packing::Finish(os::File& out, const std::string& tempPath) {
    line_.Clear();
    if (old_.file.IsOpen()) os::Close(old_.file);
    if (const int code = PlaceArchive(target_, out, tempPath); code != 0) return code;
    if (sea_) {
        const std::string placed =
            target_.existed ? target_.dos : DosPathOf(target_.host).value_or(std::string());
        CheckOrExit(placed.empty() ? os::kFileNotFound : os::MakeExecutable(placed));
    }
    return 0;
}

void Packing::EraseMoved() {
    if (o_.command != Command::Move) return;
    std::vector<std::string> erased;
    for (const size_t i : packed_) {
        const PackItem& item = items_[i];
        os::SetAttributes(item.full, os::kAttrArchive);
        if (const int error = os::Erase(item.full); error != 0) {
            Complain(Format(kPackedNotErased, {item.host, ErrorText(error)}));
            outcome_.Raise(kExitWarning);
        } else {
            erased.push_back(item.full);
            if (o_.verbose > 0) report_.Line(Format(kEraseLine, {item.host}));
        }
    }
    RemoveEmptiedFolders(names_, erased);
}

int Packing::PackVolumes() {
    PendingFiles temps;
    FixedVolumes fixed(target_.directory, *o_.volumeSize, temps);
    SetWriter volumes(target_.dos, fixed);
    os::File out;
    std::string firstPath;
    SetActivity(Format(kWritingVolume, {1}));
    if (const int code =
            CreateBesideFile(out, target_.directory, PrintableHost(target_.host), firstPath);
        code != 0)
        return code;
    temps.Add(firstPath);
    CheckOrExit(os::GiveNewFileMode(out));
    ArchiveHeader header;
    header.fileCount = SelectedCount(items_);
    header.byteTotal = SelectedBytes(items_);
    const std::string comment = newComment_.value_or(std::string());
    header.commentLength = static_cast<uint16_t>(comment.size());
    volumes.Begin(static_cast<int32_t>(*o_.volumeSize), comment.size());
    WriteOrExit(out, Bytes(EncodeArchiveHeader(header)));
    WriteOrExit(out, comment);

    CompressRun run;
    run.memory = &memory_;
    run.passwordSet = !password_.empty();
    run.passwordKey = FoldPasswordKey(password_);
    run.progress = &progress_;
    run.threads = threads_ ? &*threads_ : nullptr;
    run.ahead = ahead_ ? &*ahead_ : nullptr;
    run.volumes = &volumes;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (Interrupted()) return kExitInterrupted;
        Pack(run, out, items_[i], kVerbAdd);
        ExitOnFault(volumes.Fault());
        if (run.breakFlag) return kExitInterrupted;
        packed_.push_back(i);
    }
    CheckOrExit(os::Flush(out));
    CheckOrExit(os::Close(out));
    line_.Clear();

    // The set is complete: every volume gets its name, the first one the archive's, each
    // further one the host name of the one before with the next extension.
    const std::string hostFolder = target_.host.rfind('/') == std::string::npos
                                       ? std::string()
                                       : target_.host.substr(0, target_.host.rfind('/') + 1);
    std::vector<std::string> shown;
    const std::vector<std::string> written = temps.Paths();
    std::string named = target_.dos;  // DOS path of the volume named last
    for (size_t i = 0; i < written.size(); ++i) {
        if (i == 0) {
            // A new set: the first volume takes the exact name given, and never another's.
            const int error = target_.existed ? os::Rename(written[0], target_.dos)
                                              : os::RenameToHostName(written[0], target_.host);
            if (error != 0) {
                Complain(Format(kCannotCreate, {PrintableHost(target_.host), ErrorText(error)}));
                return ExitCodeOfError(error);
            }
            if (!target_.existed) named = DosPathOf(target_.host).value_or(std::string());
            shown.push_back(PrintableHost(target_.host));
            continue;
        }
        const std::optional<os::SiblingName> next =
            os::SiblingByHostName(named, NextVolumeExtension(os::SplitPath(named).extension));
        int error = next ? 0 : os::kPathNotFound;
        if (next) {
            error = next->exists ? os::Rename(written[i], next->dos)
                                 : os::RenameToHostName(written[i], next->host);
        }
        if (error != 0) {
            Complain(Format(kCannotNameVolume, {i + 1, ErrorText(error)}));
            return ExitCodeOfError(error);
        }
        named = os::DosPathOfHost(next->host).value_or(next->dos);
        shown.push_back(PrintableHost(hostFolder + next->host.substr(next->host.rfind('/') + 1)));
    }
    temps.Keep();
    std::string list;
    for (const std::string& name : shown) {
        if (!list.empty()) list += kListSeparator;
        list += name;
    }
    report_.Line(Format(kVolumesMade, {shown.size(), list}));
    return 0;
}

int Packing::Run() {
    if (const int code = Prepare(); code != 0) return code;
    if (o_.volumeSize) {
        const int code = PackVolumes();
        if (code != 0) return code;
        outcome_.Raise(kExitOk);
        return outcome_.Code();
    }
    PendingFiles temp;
    os::File out;
    std::string tempPath;
    SetActivity(Format(kWritingBeside, {PrintableHost(target_.host)}));
    if (const int code =
            IsStandardStream(o_.archive)
                ? CreateStandardOutputArchive(out)
                : CreateBesideFile(out, target_.directory, PrintableHost(target_.host), tempPath);
        code != 0)
        return code;
    if (!tempPath.empty()) temp.Add(tempPath);
    if (const int code = PackInto(out); code != 0) {
        if (code == kExitInterrupted) Complain(kInterruptedArchiveLeft);
        os::Close(out);
        return code;
    }
    // The host entry goes last; --dos writes the engine's archive.
    if (!o_.dos && !sea_) {
        AppendHostEntry(out, items_, packed_, oldHost_, FindHostExtras(o_, names_, items_), memory_,
                        0, !target_.existed);
        if (Outgrown(out)) return kExitUsage;
    }
    if (const int code = Finish(out, tempPath); code != 0) return code;
    temp.Keep();
    EraseMoved();
    if (!o_.quiet) {
        std::string summary = Format(kFilesPacked, {PrintableHost(target_.host), packed_.size()});
        if (kept_ != 0) summary += Format(kKeptNotNewer, {kept_});
        report_.Line(summary);
    }
    return outcome_.Code();
}

}  // namespace

int RunPack(const Options& options) {
    // Nothing but this run moves the current directory while it packs.
    const os::SteadyCurrentDirectory steady;
    Packing packing(options);
    return packing.Run();
}

}  // namespace zeb::cli
