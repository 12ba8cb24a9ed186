// cli_unpack.cpp — e, x and t: the entries of an archive (following a volume set by itself)
// through the entry extraction driver, each extract written beside its name and renamed when
// its check value holds, each test judged honestly.
#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_format.h"
#include "archive/decode_ahead.h"
#include "archive/extract_entry.h"
#include "archive/output_path.h"
#include "archive/program_memory.h"
#include "archive/set_walk.h"
#include "archive/unpack_entry.h"
#include "archive/unpack_list.h"
#include "archive/volume_set.h"
#include "cli/cli_archive.h"
#include "cli/cli_commands.h"
#include "cli/cli_host.h"
#include "cli/cli_inputs.h"
#include "cli/cli_progress.h"
#include "cli/cli_select.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "cli/cli_verdict.h"
#include "cli/host_files.h"
#include "codec/codec_memory.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/host_meta.h"
#include "os/rewrite.h"
#include "os/std_streams.h"
#include "os/typed_path.h"
#include "support/fatal_exit.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

// Whether a typed answer is one of the given words (exactly, case counts).
template <size_t N>
bool IsOneOf(std::string_view answer, const std::string_view (&words)[N]) {
    return std::ranges::find(words, answer) != std::end(words);
}

// The next volume of a set, looked up without a question; a missing or damaged volume ends
// the set, and is named.
class SetLookup : public VolumeFinder {
  public:
    bool Find(const NextVolumeNames& next, std::string& found) override {
        const std::optional<std::string> present = next.Present();
        if (present) {
            found = *present;
            return true;
        }
        // Named as the set names it: the host name of the volume before, the next extension.
        const std::optional<os::SiblingName> sibling =
            os::SiblingByHostName(next.previous, next.extension);
        missingHost = sibling ? sibling->host : os::HostPathOfDos(next.plain).value_or(next.plain);
        return false;
    }
    void Damaged(const std::string& path) override { damaged = path; }

    std::string missingHost;  // host path of the volume looked for and not found
    std::string damaged;      // DOS path of the volume found damaged
};

// A file named as a later volume of a set (extension 001 to 999) may begin with the
// continuation of an entry whose start is on the volume before it.
bool IsLaterVolumeName(const std::string& dosPath) {
    const std::string extension = os::SplitPath(dosPath).extension;
    return extension.size() == 4 && extension[0] == '.' &&
           std::all_of(extension.begin() + 1, extension.end(),
                       [](char c) { return c >= '0' && c <= '9'; }) &&
           extension != ".000";
}

struct DamageNote {
    uint32_t offset = 0;  // in the file where it was found
    std::string text;
};

// "damage":[{"offset":N,"text":"..."}, ...], empty when the walk found the archive whole.
std::string DamageJson(const std::vector<DamageNote>& notes) {
    std::string json = "\"damage\":[";
    for (size_t i = 0; i < notes.size(); ++i)
        json += std::string(i == 0 ? "" : ",") + "{\"offset\":" + std::to_string(notes[i].offset) +
                ",\"text\":" + JsonString(notes[i].text) + "}";
    return json + "]";
}

struct TestLine {
    std::string name;  // printable stored path and name
    uint32_t offset = 0, size = 0;
    bool protectedEntry = false;
    bool extracted = false;
    CheckedEntry check;
};

// A host path for messages: relative to the current directory (here) when below it.
std::string ShownHost(const std::string& host, const std::optional<std::string>& here) {
    if (here && host.size() > here->size() + 1 && host.compare(0, here->size(), *here) == 0 &&
        host[here->size()] == '/')
        return PrintableHost(host.substr(here->size() + 1));
    return PrintableHost(host);
}

bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<uint8_t>(c);
        return b < 0x20 || b == 0x7F;
    });
}

// Why the stored name or path of an entry cannot be an output path.
std::string UnsafeNameText(const ArchiveEntry& entry) {
    const std::string name = EntryNamePart(entry.header);
    const std::string extension = EntryExtensionPart(entry.header);
    if (HasControlCharacters(name) || HasControlCharacters(extension))
        return std::string(kNameHoldsControls);
    if (!IsValidDosName(name, extension))
        return std::string(name == "." || name == ".." ? kNameLeavesTarget : kNameIsNoDosName);
    if (HasControlCharacters(entry.path)) return std::string(kPathHoldsControls);
    std::string_view rest = entry.path;
    while (!rest.empty()) {
        const size_t slash = rest.find('\\');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == ".." || part.find(':') != part.npos)
            return std::string(kPathLeavesTarget);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return std::string(kPathPartIsNoDosName);
}

// Why a typed target directory cannot take the extracted files.
std::string FolderProblemText(const os::FolderCheck& check, const std::string& typed) {
    std::string whole = typed;
    while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
    const bool itself = check.level == whole;
    const std::string at =
        itself ? std::string(kItself) : Format(kQuoted, {PrintableHost(check.level)});
    switch (check.problem) {
        case os::FolderProblem::File:
            return itself ? std::string(kFileStandsThere) : Format(kLevelIsFile, {at});
        case os::FolderProblem::LinkToFile:
            return Format(kLevelLinksToFile, {at});
        case os::FolderProblem::NotAFolder:
            return Format(kLevelIsDevice, {at});
        case os::FolderProblem::BrokenLink:
            return Format(kLevelLinksNowhere, {at});
        case os::FolderProblem::LinkLoop:
            return Format(kLevelIsLinkLoop, {at});
        case os::FolderProblem::NoSearch:
            return Format(kNoAccessTo, {at});
        case os::FolderProblem::NoWrite:
            return itself ? std::string(kCannotWriteInto) : Format(kCannotMakeFoldersIn, {at});
        case os::FolderProblem::None:
            break;
    }
    return {};
}

// The command line's run over the entries of the archive and its volume set: what the walk
// takes and says, its messages and questions, and each extract written beside its name until
// it is whole.
class Unpacking : public UnpackFrontEnd, public EntryOutput, public SetWalkFrontEnd {
  public:
    explicit Unpacking(const Options& options)
        : o_(options),
          line_(!options.quiet && !options.json && StderrIsTerminal()),
          progress_(line_),
          test_(options.command == Command::Test),
          withPaths_(options.command == Command::ExtractPaths) {}
    int Run();

    // UnpackFrontEnd
    EntryProgress* Progress() override { return &progress_; }
    OwnOutput PlanOwnOutput(const ArchiveEntry& entry) override;
    bool Planned(const ArchiveEntry& entry, const std::string& path) override;
    void Refused(const ArchiveEntry& entry, const std::string& shown, OutputRefusal why) override;
    OverwriteAnswer AskOverwrite(const ArchiveEntry&, const std::string& path) override {
        return MayOverwrite(path, ShownOutput(path)) ? OverwriteAnswer::Replace
                                                     : OverwriteAnswer::Keep;
    }
    bool GoOnWithoutPassword(const ArchiveEntry& entry) override;
    void DataBegins(const ArchiveEntry& entry) override;
    void Judged(const ArchiveEntry& entry, const UnpackedEntry& unpacked,
                const std::string& path) override;
    // EntryOutput
    IoFault Create(os::File& out, const std::string& path) override;
    IoFault Keep(os::File& out, const std::string& path, const EntryHeader& last) override;
    void Drop(os::File& out) override;
    // SetWalkFrontEnd: Ctrl+C stops before each entry; the selection picks the entries; a
    // self-extracting file goes on to a volume only when there is one.
    bool StopNow() override {
        interrupted_ = Interrupted();
        return interrupted_;
    }
    bool Take(const ArchiveEntry& entry) override;
    void StrayPart(const ArchiveEntry& entry) override;
    void Damaged(uint32_t position) override {
        Damage(position, Format(kDamagedAt, {position}));
        walkDamaged_ = true;
    }
    void VolumeStopped(uint32_t position) override {
        Damage(position, VolumeStopText());
        walkDamaged_ = true;
    }
    bool MoreVolumes() override { return arc_.base == 0 || NextVolumeExists(); }

  private:
    int Prepare();
    bool MayOverwrite(const std::string& path, const std::string& shown);
    // What the archive's header counts against what the walk found.
    void CheckCounts(uint64_t files, uint64_t bytes);
    // Complains, raises the exit code and keeps the note for the JSON object.
    void Damage(uint32_t offset, std::string text);
    void Say(std::string_view text);
    bool NextVolumeExists() const { return NextVolumeOf(volumes_->Path()).Present().has_value(); }
    int Finish();
    // What stopped the set: the volume looked for and missing, or the one found damaged.
    std::string VolumeStopText() const {
        return !lookup_.missingHost.empty()
                   ? Format(kVolumeMissing, {ShownHost(lookup_.missingHost, Here())})
                   : Format(kVolumeDamaged, {ShownOutput(lookup_.damaged)});
    }
    // The host path of the current directory, read once.
    const std::optional<std::string>& Here() const {
        if (!here_) here_ = os::HostPathOfDos(os::CurrentDirectory());
        return *here_;
    }
    // The host path of an output for messages, relative to the current directory when below it.
    std::string ShownOutput(const std::string& dos) const {
        const std::optional<std::string> host = os::HostPathOfDos(dos);
        return host ? ShownHost(*host, Here()) : Printable(dos);
    }
    // The record of the host entry the entry has (none: no long name), and its name shown.
    // Those of the entry walked last are looked up and made once.
    const HostRecord* RecordOf(const ArchiveEntry& entry) const {
        if (IsCurrent(entry)) return currentRecord_;
        return host_.FileOf(entry.path, EntryDisplayName(entry.header));
    }
    std::string NameOf(const ArchiveEntry& entry) const {
        if (IsCurrent(entry) && currentName_) return *currentName_;
        const HostRecord* record = RecordOf(entry);
        std::string name = record != nullptr
                               ? PrintableHost(record->hostPath)
                               : Printable(entry.path + EntryDisplayName(entry.header));
        if (IsCurrent(entry)) currentName_ = name;
        return name;
    }
    bool IsCurrent(const ArchiveEntry& entry) const {
        return taken_ && entry.offset == current_.offset && entry.path == current_.path &&
               entry.header == current_.header;
    }

    const Options& o_;
    ProgressLine line_;
    CliProgress progress_;
    bool test_, withPaths_;
    Outcome outcome_;
    ArchiveTarget target_;
    OpenedArchive arc_;
    std::string password_;
    std::optional<PasswordKey> key_;
    std::string targetDirectory_;    // DOS, for the output paths
    PlannedFolders plannedFolders_;  // the long-named folders found or made so far
    EntrySelection selection_;
    CodecMemory memory_;
    SetLookup lookup_;
    std::optional<SetReader> volumes_;
    std::optional<SetWalk> walk_;  // the archive and its volume set
    std::vector<TestLine> lines_;
    std::vector<DamageNote> damage_;
    bool overwriteAll_ = false, keepAll_ = false;
    uint32_t extracted_ = 0, skipped_ = 0;
    HostView host_;                              // long names, modes and times of the host entry
    bool interrupted_ = false;                   // the walk stopped at Ctrl+C
    bool walkDamaged_ = false;                   // the walk stopped at damage it reported
    ArchiveEntry current_;                       // the entry walked last
    bool taken_ = false;                         // current_ holds one
    const HostRecord* currentRecord_ = nullptr;  // its record
    mutable std::optional<std::string> currentName_;  // its name shown, once made
    // The extract being written beside its name, and whether it took its name.
    std::optional<PendingFiles> temp_;
    bool extractKept_ = false;
    // A long name that is free: the extract takes it when whole, never replacing what came
    // there meanwhile.
    struct FreshName {
        std::string dosDirectory, hostName;
    };
    std::optional<FreshName> fresh_;
    // A new extract is a file without a name until it takes its own (never where the file
    // system makes no such file: then it is written beside its name and renamed).
    bool unnamed_ = false, noUnnamed_ = false;
    std::string shown_;  // the output of the entry being written, for messages
    mutable std::optional<std::optional<std::string>> here_;  // host path of the current directory
    // -j: entries decoded on threads ahead of the walk
    std::optional<BlockThreads> threads_;
    std::optional<DecodeAhead> ahead_;
};

void Unpacking::Damage(uint32_t offset, std::string text) {
    Complain(text);
    outcome_.Raise(kExitDamaged);
    damage_.push_back({offset, std::move(text)});
}

// A part that continues an entry of a volume before it: the first part of a later volume
// given by itself, or damage.
void Unpacking::StrayPart(const ArchiveEntry& entry) {
    const std::string name = Printable(entry.path + EntryDisplayName(entry.header));
    const bool startOfLaterVolume =
        volumes_->Changes() == 0 && arc_.base == 0 && entry.offset == kArchiveHeaderSize &&
        arc_.header.fileCount == 0 && arc_.header.byteTotal == 0 &&
        arc_.header.commentLength == 0 && IsLaterVolumeName(target_.dos);
    if (startOfLaterVolume) {
        if (!selection_.Selects(entry.path, EntryDisplayName(entry.header))) return;
        Complain(Format(kContinuesVolumeBefore, {name}));
        outcome_.Raise(kExitWarning);
        return;
    }
    Damage(entry.offset, Format(kStrayPart, {entry.offset, name}));
    TestLine damaged;
    damaged.name = name;
    damaged.offset = entry.offset;
    damaged.size = entry.header.uncompressedSize;
    damaged.protectedEntry = (entry.header.flags & EntryFlags::kPassword) != 0;
    damaged.check.damaged = true;
    damaged.check.protectedEntry = damaged.protectedEntry;
    damaged.check.stored = entry.header.checkValue;
    lines_.push_back(std::move(damaged));
}

void Unpacking::CheckCounts(uint64_t files, uint64_t bytes) {
    const ArchiveHeader& h = arc_.header;
    // Only a self-extracting file is held to its byte total: the first volume of a set may
    // have been changed by add, which keeps the header as it was.
    const bool selfExtracting = arc_.base != 0;
    const bool countOk = selfExtracting ? FileCountAgrees(h, files) : files >= h.fileCount;
    const bool totalOk = !selfExtracting || ByteTotalAgrees(h, bytes);
    if (countOk && totalOk) return;
    Damage(arc_.size, Format(kCountsDisagree, {h.fileCount, h.byteTotal, files, bytes}));
}

void Unpacking::Say(std::string_view text) {
    if (o_.quiet || o_.json) return;
    line_.Clear();
    WriteOut(std::string(text) + "\n");
}

int Unpacking::Prepare() {
    int code = 0;
    std::optional<ArchiveTarget> target = LocateArchive(o_.archive, ".zeb", false, code);
    if (!target) return code;
    target_ = *target;
    const std::optional<std::string> password = ObtainPassword(o_, false, code);
    if (!password) return code;
    password_ = *password;
    if (!password_.empty()) key_ = FoldPasswordKey(password_);
    const std::optional<std::vector<std::string>> patterns = GivenNames(o_, kEntryNames, code);
    if (!patterns) return code;
    selection_ = EntrySelection(*patterns, o_.excludes);
    if (!test_ && !o_.toStdout) {
        const std::string host = o_.targetDirectory.value_or(".");
        const std::string shown = PrintableHost(host);
        const os::FolderCheck check = os::CheckTypedFolder(host);
        if (check.problem != os::FolderProblem::None) {
            Complain(Format(kCannotUseTarget, {shown, FolderProblemText(check, host)}));
            return kExitCannotOpen;
        }
        std::optional<std::string> dos = DosPathOf(host);
        // A missing target directory is made, every level, under its own host names.
        if (o_.targetDirectory && (!dos || !os::IsDirectory(*dos))) dos = MakeTypedFolder(host);
        if (!dos || !os::IsDirectory(*dos)) {
            Complain(Format(kCannotUseTarget, {shown, kUnmapped}));
            return kExitCannotOpen;
        }
        targetDirectory_ = *dos;
    }
    if (const int error = OpenArchive(target_, arc_); error != 0) return error;
    if (CodecMemorySetup(memory_, Method::Normal, false, ProgramMemory()) != SetupResult::Ready) {
        Complain(kNoMemoryForUnpacking);
        return kExitNoMemory;
    }
    volumes_.emplace(target_.dos, lookup_);
    if (!o_.dos) host_ = LoadHostView(arc_, memory_, true, outcome_);
    return 0;
}

void Unpacking::Refused(const ArchiveEntry& entry, const std::string&, OutputRefusal why) {
    const std::string shown = NameOf(entry);
    if (why == OutputRefusal::NoFolder)
        Complain(Format(kNotExtracted, {shown, kNoFolderForIt}));
    else
        Complain(Format(kNotExtracted,
                        {shown, why == OutputRefusal::TooLong ? std::string(kDosPathWouldBeLong)
                                                              : UnsafeNameText(entry)}));
    outcome_.Raise(kExitWarning);
}

bool Unpacking::MayOverwrite(const std::string& path, const std::string& shown) {
    if (!os::Exists(path)) return true;
    if (o_.overwrite == Overwrite::Always || overwriteAll_) return true;
    if (o_.overwrite == Overwrite::Never || keepAll_) {
        if (o_.verbose > 0) Say(Format(kKeptExisting, {shown}));
        ++skipped_;
        return false;
    }
    if (!StdinIsTerminal()) {
        Complain(Format(kExistsNotReplaced, {shown}));
        outcome_.Raise(kExitWarning);
        ++skipped_;
        return false;
    }
    line_.Clear();
    for (;;) {
        const std::optional<std::string> answer = AskLine(Format(kReplaceQuestion, {shown}), true);
        if (!answer) {  // end of input or Ctrl+C: nothing more is replaced
            keepAll_ = true;
            ++skipped_;
            return false;
        }
        if (IsOneOf(*answer, kAnswersYes)) return true;
        if (IsOneOf(*answer, kAnswersAll)) {
            overwriteAll_ = true;
            return true;
        }
        if (IsOneOf(*answer, kAnswersNo)) {
            ++skipped_;
            return false;
        }
        if (IsOneOf(*answer, kAnswersNone)) {
            keepAll_ = true;
            ++skipped_;
            return false;
        }
    }
}

// The output of an entry under its long name; a new name is taken by the extract's rename.
UnpackFrontEnd::OwnOutput Unpacking::PlanOwnOutput(const ArchiveEntry& entry) {
    OwnOutput own;
    fresh_.reset();
    if (o_.toStdout) {  // -c: every entry to standard output, nothing is asked
        own.planned = own.fresh = true;
        own.path = "-";
        return own;
    }
    const HostRecord* record = RecordOf(entry);
    HostRecord lowered;  // -L: the 8.3 names in lower case, checked as a record of a table is
    if (record == nullptr && o_.lowercase) {
        lowered = LowerCaseRecord(entry.path, EntryDisplayName(entry.header));
        if (RecordProblem(lowered).empty()) record = &lowered;
    }
    if (record == nullptr) return own;
    own.planned = true;
    own.refused = true;
    const std::string shown = NameOf(entry);
    std::string reason;
    const std::optional<HostOutput> plan =
        PlanHostOutput(targetDirectory_, *record, withPaths_, reason, &plannedFolders_);
    if (!plan) {
        Complain(Format(kNotExtracted, {shown, reason}));
        outcome_.Raise(kExitWarning);
        return own;
    }
    if (plan->taken) {
        Complain(Format(kNotExtracted, {shown, kSomethingHasItsName}));
        outcome_.Raise(kExitWarning);
        return own;
    }
    own.refused = false;
    own.fresh = !plan->existing;
    if (plan->existing) {
        own.path = *plan->existing;
        return own;
    }
    fresh_ = FreshName{plan->dosDirectory, plan->hostName};
    shown_ = ShownHost(plan->hostPath, Here());
    own.path = WithBackslash(plan->dosDirectory) + plan->hostName;  // made by Keep
    return own;
}

bool Unpacking::Planned(const ArchiveEntry&, const std::string& path) {
    if (test_ || o_.toStdout || fresh_) return true;  // a fresh name was looked up just now
    if (os::HiddenEntryAt(path)) {
        Complain(Format(kNotExtracted, {ShownOutput(path), kSomethingHasItsName}));
        outcome_.Raise(kExitWarning);
        ++skipped_;
        return false;
    }
    return true;
}

bool Unpacking::GoOnWithoutPassword(const ArchiveEntry& entry) {
    Complain(Format(kIsProtected, {NameOf(entry)}));
    outcome_.Raise(kExitWrongPassword);
    return false;
}

IoFault Unpacking::Create(os::File& out, const std::string& path) {
    const std::string activity = Format(kExtracting, {NameOf(current_)});
    if (o_.toStdout) {
        SetTransfer(activity, QuotedArchive(target_), std::string(kStandardOutput));
        if (const int error = os::OpenStandardOutput(out); error != 0) return IoFault::Io(error);
        shown_ = "-";
        return {};
    }
    if (!fresh_) shown_ = ShownOutput(path);
    SetTransfer(activity, QuotedArchive(target_), Format(kQuoted, {shown_}));
    unnamed_ = false;
    // A fresh long name, or a DOS name that finds nothing: the extract has no name until whole.
    const std::string directory = fresh_ ? fresh_->dosDirectory : os::SplitPath(path).directory;
    if (!noUnnamed_ && (fresh_ || !os::Exists(path))) {
        const int error = os::CreateUnnamedIn(out, directory);
        if (error == 0) {
            unnamed_ = true;
            return {};
        }
        if (error != os::kInvalidFunction) return IoFault::Io(error);
        noUnnamed_ = true;
    }
    std::string tempPath;
    if (const int error = os::CreateBeside(out, directory, tempPath); error != 0)
        return IoFault::Io(error);
    temp_.emplace();
    temp_->Add(tempPath);
    return {};
}

void Unpacking::DataBegins(const ArchiveEntry& entry) {
    const std::string name = NameOf(entry);
    if (test_) SetTransfer(Format(kTesting, {name}), QuotedArchive(target_), {});
    line_.SetName(name);
}

IoFault Unpacking::Keep(os::File& out, const std::string& path, const EntryHeader& last) {
    if (o_.toStdout) {  // what was written stays written; a bad entry is reported by Finish
        os::Close(out);
        extractKept_ = true;
        return {};
    }
    const std::string& shown = shown_;
    const HostRecord* record = RecordOf(current_);
    // A name new to its folder: mode, attributes and time are given while the file is open,
    // the time of the host entry instead of the entry's. A DOS name is never a dot name.
    const bool isNew = fresh_ || unnamed_ || !os::Exists(path);
    if (!isNew || record == nullptr) StampOutput(out, last);
    if (isNew) {
        const std::string hostName = fresh_ ? fresh_->hostName : std::string();
        const uint8_t attributes = last.attributes & kStoredAttributes;
        if (const int error = record != nullptr
                                  ? os::GiveNewFileAttributes(out, hostName, attributes)
                                  : os::GiveNewFileModeAndAttributes(out, hostName, attributes);
            error != 0)
            return IoFault::Io(error);
        if (record != nullptr)
            os::SetOpenFileModeAndTime(out, record->mode, record->seconds, record->nanoseconds);
    } else if (const int error = os::GiveNewFileMode(out); error != 0) {  // private until now
        return IoFault::Io(error);
    }
    if (unnamed_) {
        unnamed_ = false;
        SetActivity(Format(kReplacing, {shown}));
        std::string kept;
        if (const int error =
                fresh_ ? os::KeepUnnamedAs(out, fresh_->dosDirectory, fresh_->hostName, kept)
                       : os::KeepUnnamedAt(out, path);
            error != 0) {
            Complain(Format(kCannotWriteFile, {shown, ErrorText(error)}));
            outcome_.Raise(ExitCodeOfError(error));
        } else {
            extractKept_ = true;
        }
        return {};
    }
    if (const int error = os::Close(out); error != 0) return IoFault::Io(error);
    if (!isNew) os::SetAttributes(path, os::kAttrArchive);
    SetActivity(Format(kReplacing, {shown}));
    std::string kept = path;
    const int error = fresh_ ? os::RenameToHostNameIn(temp_->Paths().front(), fresh_->dosDirectory,
                                                      fresh_->hostName, kept)
                             : os::Rename(temp_->Paths().front(), path);
    if (error != 0) {
        Complain(Format(kCannotWriteFile, {shown, ErrorText(error)}));
        outcome_.Raise(ExitCodeOfError(error));
    } else {
        temp_->Keep();
        if (!isNew) {
            GiveStoredAttributes(kept, last);
            if (record != nullptr)
                os::SetHostModeAndTime(kept, record->mode, record->seconds, record->nanoseconds);
        }
        extractKept_ = true;
    }
    temp_.reset();
    return {};
}

void Unpacking::Drop(os::File& out) {
    if (out.IsOpen()) os::Close(out);  // an unnamed extract is gone with it
    unnamed_ = false;
    temp_.reset();  // erases what was written
}

void Unpacking::Judged(const ArchiveEntry& entry, const UnpackedEntry& unpacked,
                       const std::string&) {
    const ExtractResult& result = unpacked.result;
    const EntryHeader& first = entry.header;
    const EntryHeader& last = unpacked.last;
    TestLine tested;
    tested.name = NameOf(entry);
    tested.offset = entry.offset;
    tested.size = first.uncompressedSize;
    tested.protectedEntry = (last.flags & EntryFlags::kPassword) != 0;
    tested.check.damaged = result.damaged;
    tested.check.protectedEntry = tested.protectedEntry;
    tested.check.stored = last.checkValue;
    tested.check.computed = result.checkValue;
    if (extractKept_) {
        extractKept_ = false;
        tested.extracted = true;
        ++extracted_;
        Say(Format(kExtractLine, {shown_}) +
            (o_.verbose > 0 ? Format(kExtractFrom, {tested.name}) : std::string()));
    }
    lines_.push_back(std::move(tested));
}

bool Unpacking::Take(const ArchiveEntry& entry) {
    current_ = entry;
    taken_ = true;
    currentRecord_ = host_.FileOf(entry.path, EntryDisplayName(entry.header));
    currentName_.reset();
    return selection_.Selects(entry.path, EntryDisplayName(entry.header),
                              currentRecord_ != nullptr ? &currentRecord_->hostPath : nullptr);
}

int Unpacking::Finish() {
    line_.Clear();
    std::vector<CheckedEntry> checks;
    for (const TestLine& t : lines_) checks.push_back(t.check);
    const std::vector<Verdict> verdicts = JudgeEntries(checks, key_);
    int counts[5] = {0, 0, 0, 0, 0};
    std::string json = "{\"archive\":" + JsonString(PrintableHost(target_.host)) + ",\"entries\":[";
    for (size_t i = 0; i < lines_.size(); ++i) {
        const TestLine& t = lines_[i];
        const Verdict v = verdicts[i];
        ++counts[static_cast<int>(v)];
        outcome_.Raise(VerdictExitCode(v));
        if (test_ && !o_.json && (!o_.quiet || v != Verdict::Ok)) {
            std::string text(VerdictText(v));
            text.resize(19, ' ');
            line_.Clear();
            std::string detail;
            if (o_.verbose > 0)
                detail = Format(kChecksShown, {HexBytes(t.check.stored.data(), 4),
                                               HexBytes(t.check.computed.data(), 4)});
            WriteOut(text + t.name + detail + "\n");
        } else if (!test_ && !t.extracted && v != Verdict::Ok) {
            Complain(Format(kBadEntryNotExtracted, {t.name, VerdictText(v)}));
        } else if (!test_ && !t.extracted && v == Verdict::Ok) {
            // intact, but not written (the rename failed): reported already
        }
        if (i > 0) json += ",";
        json += "{\"name\":" + JsonString(t.name) + ",\"offset\":" + std::to_string(t.offset) +
                ",\"size\":" + std::to_string(t.size) +
                ",\"protected\":" + (t.protectedEntry ? "true" : "false") + ",\"storedCheck\":\"" +
                HexBytes(t.check.stored.data(), 4) + "\",\"computedCheck\":\"" +
                HexBytes(t.check.computed.data(), 4) +
                "\",\"verdict\":" + JsonString(VerdictText(v)) + "}";
    }
    if (test_) {
        std::string summary =
            Format(lines_.size() == 1 ? kOneEntryTested : kEntriesTested, {lines_.size()});
        const Verdict order[] = {Verdict::Ok, Verdict::ProtectedIntact, Verdict::BadCheck,
                                 Verdict::Damaged, Verdict::WrongPassword};
        bool firstPart = true;
        for (const Verdict v : order) {
            if (counts[static_cast<int>(v)] == 0 && v != Verdict::Ok) continue;
            summary += (firstPart ? "" : std::string(kListSeparator)) +
                       Format(kVerdictCount, {counts[static_cast<int>(v)], VerdictText(v)});
            firstPart = false;
        }
        if (!damage_.empty()) summary += kDamagedSeeAbove;
        if (o_.json) {
            json += "]," + DamageJson(damage_) +
                    ",\"summary\":{\"tested\":" + std::to_string(lines_.size());
            for (const Verdict v : order)
                json += "," + JsonString(VerdictText(v)) + ":" +
                        std::to_string(counts[static_cast<int>(v)]);
            json += "},\"note\":" + JsonString(kCheckNote) + "}\n";
            WriteOut(json);
        } else if (!o_.quiet) {
            WriteOut(Format(kTestSummary, {summary, kCheckNote}));
        }
        const int failed = counts[static_cast<int>(Verdict::BadCheck)] +
                           counts[static_cast<int>(Verdict::Damaged)] +
                           counts[static_cast<int>(Verdict::WrongPassword)];
        if (failed != 0) Complain(Format(kEntriesFailed, {failed, lines_.size()}));
    } else if (!o_.quiet) {
        std::string summary = Format(kFilesExtracted, {extracted_});
        if (skipped_ != 0) summary += Format(kFilesKept, {skipped_});
        const size_t failed = lines_.size() - extracted_;
        if (failed != 0) summary += Format(kFilesFailed, {failed});
        WriteOut(summary + "\n");
    }
    selection_.ReportUnmatched(outcome_);
    return outcome_.Code();
}

int Unpacking::Run() {
    if (const int code = Prepare(); code != 0) return code;
    uint64_t total = 0;
    {
        // The progress total: the set's byte total when the first volume has one, else this file's.
        total = arc_.header.byteTotal;
        if (total == 0) {
            ArchiveWalker walker;
            walker.Start(arc_.file, arc_.base);
            ArchiveEntry e;
            while (walker.Next(e) == WalkStatus::Entry) total += e.header.uncompressedSize;
        }
    }
    line_.SetTotal(total);
    walk_.emplace(arc_.file, *volumes_, *this, arc_.FirstEntry(), arc_.size, arc_.header.fileCount,
                  SetWalkRule{.followParts = true, .readAhead = true});
    UnpackListJob job;
    job.memory = &memory_;
    job.archive = &arc_.file;
    job.test = test_;
    job.withPaths = withPaths_;
    job.targetDirectory = targetDirectory_;
    job.output = this;
    job.volumes = &*volumes_;
    job.key = key_.value_or(PasswordKey{});
    job.passwordGiven = key_.has_value();
    const unsigned threads =
        o_.threads != 0 ? o_.threads : std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1) {
        threads_.emplace(threads);
        ahead_.emplace(*threads_, test_);
        job.ahead = &*ahead_;
    }
    const UnpackListResult result = UnpackList(job, *walk_, *this);
    if (result.last) ExitOnFault(result.last->fault);
    ExitOnFault(walk_->Fault());
    if (result.step == EntryWalk::Step::End) {
        if (arc_.base != 0 || arc_.header.fileCount != 0)
            CheckCounts(walk_->FilesReached(), walk_->BytesReached());
        // Folders and links come after every file.
        if (!test_ && !o_.toStdout)
            RestoreFoldersAndLinks(targetDirectory_, host_, selection_, withPaths_, o_.links,
                                   o_.quiet, outcome_, &plannedFolders_);
        return Finish();
    }
    if (interrupted_ || (!walkDamaged_ && Interrupted())) {
        Complain(kInterrupted);
        return kExitInterrupted;
    }
    if (result.last && result.last->end == EntryEnd::Broken)
        Damage(current_.offset, VolumeStopText());
    if (!walkDamaged_ && (!lookup_.missingHost.empty() || !lookup_.damaged.empty())) {
        if (outcome_.Code() == kExitOk) outcome_.Raise(kExitDamaged);
    }
    return Finish();
}

}  // namespace

int RunUnpack(const Options& options) {
    Unpacking unpacking(options);
    return unpacking.Run();
}

}  // namespace zeb::cli
