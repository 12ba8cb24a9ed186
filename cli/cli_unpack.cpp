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
#include "cli/cli_verdict.h"
#include "cli/host_files.h"
#include "codec/codec_memory.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/host_meta.h"
#include "os/std_streams.h"
#include "support/fatal_exit.h"

namespace zeb::cli {
namespace {

// The next volume of a set, looked up without a question; a missing or damaged volume ends
// the set, and is named.
class SetLookup : public VolumeFinder {
  public:
    bool Find(const std::string& path) override {
        if (os::Exists(path) && !os::IsDirectory(path)) return true;
        missing = path;
        return false;
    }
    void Damaged(const std::string& path) override { damaged = path; }

    std::string missing, damaged;  // DOS path of the volume that stopped the set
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

// The command line's run over the entries: its own walk of the archive and its volume set,
// its messages and questions, and each extract written beside its name until it is whole.
class Unpacking : public UnpackFrontEnd, public EntryOutput, public EntryWalk {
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
    // EntryWalk
    Step Next(ArchiveEntry& entry) override;
    bool After(const ArchiveEntry& entry, const UnpackedListEntry& done) override;
    std::optional<AheadRange> Ahead() const override {
        return AheadRange{volumeSize_, static_cast<uint64_t>(volumes_->Changes())};
    }

  private:
    int Prepare();
    // Follows a split entry that is not unpacked over its further volumes.
    bool SkipParts(const ArchiveEntry& entry);
    bool MayOverwrite(const std::string& path, const std::string& shown);
    // A part that continues an entry of a volume before it, met by the walk: the rest of an
    // entry that was passed over, the first part of a later volume given by itself, or damage.
    void StrayPart(const ArchiveEntry& entry, bool followsPassedOver);
    // What the archive's header counts against what the walk found.
    void CheckCounts(uint64_t files, uint64_t bytes);
    // Complains, raises the exit code and keeps the note for the JSON object.
    void Damage(uint32_t offset, std::string text);
    void Say(std::string_view text);
    bool NextVolumeExists() const {
        const std::string next = NextVolumePath(volumes_->Path());
        return os::Exists(next) && !os::IsDirectory(next);
    }
    int Finish();
    // The host path of an output for messages, relative to the current directory when below it.
    std::string ShownOutput(const std::string& dos) {
        if (!here_) here_ = os::HostPathOfDos(os::CurrentDirectory());
        const std::optional<std::string> host = os::HostPathOfDos(dos);
        return host ? ShownHost(*host, *here_) : Printable(dos);
    }
    // The record of the host entry the entry has (none: no long name), and its name shown.
    const HostRecord* RecordOf(const ArchiveEntry& entry) const {
        return host_.FileOf(entry.path, EntryDisplayName(entry.header));
    }
    std::string NameOf(const ArchiveEntry& entry) const {
        const HostRecord* record = RecordOf(entry);
        return record != nullptr ? PrintableHost(record->hostPath)
                                 : Printable(entry.path + EntryDisplayName(entry.header));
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
    std::vector<TestLine> lines_;
    std::vector<DamageNote> damage_;
    bool overwriteAll_ = false, keepAll_ = false;
    uint32_t extracted_ = 0, skipped_ = 0;
    HostView host_;  // long names, modes and times of the host entry
    // The walk: where it is, in the volume open now, and what it has reached.
    uint32_t position_ = 0, volumeSize_ = 0;
    uint32_t filesReached_ = 0;
    uint64_t bytesReached_ = 0;
    // The entry walked last was not unpacked and goes on on the next volume: the part that
    // continues it is passed over too.
    bool passedOverGoesOn_ = false;
    bool interrupted_ = false;  // the walk stopped at Ctrl+C
    bool walkDamaged_ = false;  // the walk stopped at damage it reported
    ArchiveEntry current_;      // the entry walked last
    // The extract being written beside its name, and whether it took its name.
    std::optional<PendingFiles> temp_;
    bool extractKept_ = false;
    // A long name that is free: the extract takes it when whole, never replacing what came
    // there meanwhile.
    struct FreshName {
        std::string dosDirectory, hostName;
    };
    std::optional<FreshName> fresh_;
    std::string shown_;  // the output of the entry being written, for messages
    std::optional<std::optional<std::string>> here_;  // host path of the current directory
    // -j: entries decoded on threads ahead of the walk
    std::optional<BlockThreads> threads_;
    std::optional<DecodeAhead> ahead_;
};

void Unpacking::Damage(uint32_t offset, std::string text) {
    Complain(text);
    outcome_.Raise(kExitDamaged);
    damage_.push_back({offset, std::move(text)});
}

void Unpacking::StrayPart(const ArchiveEntry& entry, bool followsPassedOver) {
    if (followsPassedOver) return;
    const std::string name = Printable(entry.path + EntryDisplayName(entry.header));
    const bool startOfLaterVolume =
        volumes_->Changes() == 0 && arc_.base == 0 && entry.offset == kArchiveHeaderSize &&
        arc_.header.fileCount == 0 && arc_.header.byteTotal == 0 &&
        arc_.header.commentLength == 0 && IsLaterVolumeName(target_.dos);
    if (startOfLaterVolume) {
        if (!selection_.Selects(entry.path, EntryDisplayName(entry.header))) return;
        Complain("warning: '" + name +
                 "' continues an entry of the volume before; unpack the set from its first " +
                 "volume to get it");
        outcome_.Raise(kExitWarning);
        return;
    }
    Damage(entry.offset, "the archive is damaged at offset " + std::to_string(entry.offset) +
                             ": '" + name +
                             "' is marked as the rest of an entry from a volume before, but no " +
                             "volume precedes it");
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
    Damage(arc_.size, "the archive is damaged: its header counts " + std::to_string(h.fileCount) +
                          " file(s) of " + std::to_string(h.byteTotal) + " bytes, but " +
                          std::to_string(files) + " file(s) of " + std::to_string(bytes) +
                          " bytes were found (it may have been cut short)");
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
    const std::optional<std::vector<std::string>> patterns = GivenNames(o_, "entry names", code);
    if (!patterns) return code;
    selection_ = EntrySelection(*patterns, o_.excludes);
    if (!test_ && !o_.toStdout) {
        const std::string host = o_.targetDirectory.value_or(".");
        std::optional<std::string> dos = DosPathOf(host);
        std::string why = "no drive of zebos.cnf maps it";
        if (dos && os::Exists(*dos) && !os::IsDirectory(*dos)) {
            why = "a file of that name stands there";
        } else if (o_.targetDirectory && (!dos || !os::IsDirectory(*dos))) {
            // A missing target directory is made, every level, under its own host names.
            dos = MakeTypedFolder(host);
            if (!dos)
                why =
                    "a level of it cannot be made (no drive maps it, or a file, link or "
                    "unwritable folder is in the way)";
        }
        if (!dos || !os::IsDirectory(*dos)) {
            Complain("cannot use '" + PrintableHost(host) + "' as the target directory: " + why);
            return kExitCannotOpen;
        }
        targetDirectory_ = *dos;
    }
    if (const int error = OpenArchive(target_, arc_); error != 0) return error;
    if (CodecMemorySetup(memory_, Method::Normal, false, ProgramMemory()) != SetupResult::Ready) {
        Complain("not enough memory for the unpacking buffers");
        return kExitNoMemory;
    }
    volumes_.emplace(target_.dos, lookup_);
    if (!o_.dos) host_ = LoadHostView(arc_, memory_, true, outcome_);
    return 0;
}

void Unpacking::Refused(const ArchiveEntry& entry, const std::string&, OutputRefusal why) {
    const std::string shown = NameOf(entry);
    if (why == OutputRefusal::NoFolder)
        Complain("warning: '" + shown + "' not extracted: a folder of its path cannot be made, " +
                 "or a folder stands in its place");
    else
        Complain("warning: '" + shown + "' not extracted: " +
                 (why == OutputRefusal::TooLong
                      ? std::string("its DOS path would be longer than 79 characters")
                      : std::string("its name or stored path could leave the target directory")));
    outcome_.Raise(kExitWarning);
}

bool Unpacking::MayOverwrite(const std::string& path, const std::string& shown) {
    if (!os::Exists(path)) return true;
    if (o_.overwrite == Overwrite::Always || overwriteAll_) return true;
    if (o_.overwrite == Overwrite::Never || keepAll_) {
        if (o_.verbose > 0) Say("keep     " + shown + "  (exists)");
        ++skipped_;
        return false;
    }
    if (!StdinIsTerminal()) {
        Complain("warning: '" + shown + "' exists, not replaced (-y replaces, -n keeps quietly)");
        outcome_.Raise(kExitWarning);
        ++skipped_;
        return false;
    }
    line_.Clear();
    for (;;) {
        const std::optional<std::string> answer =
            AskLine("replace '" + shown + "'? [y]es, [n]o, [A]ll, [N]one: ", true);
        if (!answer) {  // end of input or Ctrl+C: nothing more is replaced
            keepAll_ = true;
            ++skipped_;
            return false;
        }
        if (*answer == "y" || *answer == "Y" || *answer == "yes") return true;
        if (*answer == "A" || *answer == "all") {
            overwriteAll_ = true;
            return true;
        }
        if (*answer == "n" || *answer == "no" || answer->empty()) {
            ++skipped_;
            return false;
        }
        if (*answer == "N" || *answer == "none") {
            keepAll_ = true;
            ++skipped_;
            return false;
        }
    }
}

bool Unpacking::SkipParts(const ArchiveEntry& entry) {
    position_ = entry.End();
    uint8_t flags = entry.header.flags;
    while ((flags & EntryFlags::kContinuesOnNext) != 0) {
        if (!volumes_->NextVolume(arc_.file, flags)) {
            ExitOnFault(volumes_->Fault());
            return false;
        }
        volumeSize_ = volumes_->VolumeSize();
        position_ = kArchiveHeaderSize + volumes_->PartHeader().entryLength;
    }
    return true;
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
        Complain("warning: '" + shown + "' not extracted: " + reason);
        outcome_.Raise(kExitWarning);
        return own;
    }
    if (plan->taken) {
        Complain("warning: '" + shown +
                 "' not extracted: a symbolic link, FIFO or device has its name and is kept");
        outcome_.Raise(kExitWarning);
        return own;
    }
    own.refused = false;
    own.fresh = !plan->existing;
    if (plan->existing) {
        own.path = *plan->existing;
        return own;
    }
    if (!here_) here_ = os::HostPathOfDos(os::CurrentDirectory());
    fresh_ = FreshName{plan->dosDirectory, plan->hostName};
    shown_ = ShownHost(plan->hostPath, *here_);
    own.path = WithBackslash(plan->dosDirectory) + plan->hostName;  // made by Keep
    return own;
}

bool Unpacking::Planned(const ArchiveEntry&, const std::string& path) {
    if (test_ || o_.toStdout || fresh_) return true;  // a fresh name was looked up just now
    if (os::HiddenEntryAt(path)) {
        Complain("warning: '" + ShownOutput(path) +
                 "' not extracted: a symbolic link, FIFO or device has its name and is kept");
        outcome_.Raise(kExitWarning);
        ++skipped_;
        return false;
    }
    return true;
}

bool Unpacking::GoOnWithoutPassword(const ArchiveEntry& entry) {
    Complain("'" + NameOf(entry) + "' is protected: give the password (-p or --password-file)");
    outcome_.Raise(kExitWrongPassword);
    return false;
}

IoFault Unpacking::Create(os::File& out, const std::string& path) {
    if (o_.toStdout) {
        if (const int error = os::OpenStandardOutput(out); error != 0) return IoFault::Io(error);
        shown_ = "-";
        return {};
    }
    std::string tempPath;
    const std::string directory = fresh_ ? fresh_->dosDirectory : os::SplitPath(path).directory;
    if (const int error = os::CreateBeside(out, directory, tempPath); error != 0)
        return IoFault::Io(error);
    temp_.emplace();
    temp_->Add(tempPath);
    if (!fresh_) shown_ = ShownOutput(path);
    SetActivity("writing '" + shown_ + "'");
    return {};
}

void Unpacking::DataBegins(const ArchiveEntry& entry) {
    const std::string name = NameOf(entry);
    SetActivity("reading '" + name + "'");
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
    StampOutput(out, last);
    // A name new to its folder: mode, attributes and time are given while the file is open.
    // A DOS name is never a dot name.
    const bool isNew = fresh_ || !os::Exists(path);
    if (isNew) {
        if (const int error =
                os::GiveNewFileModeAndAttributes(out, fresh_ ? fresh_->hostName : std::string(),
                                                 last.attributes & kStoredAttributes);
            error != 0)
            return IoFault::Io(error);
        if (record != nullptr)
            os::SetOpenFileModeAndTime(out, record->mode, record->seconds, record->nanoseconds);
    } else if (const int error = os::GiveNewFileMode(out); error != 0) {  // private until now
        return IoFault::Io(error);
    }
    if (const int error = os::Close(out); error != 0) return IoFault::Io(error);
    if (!isNew) os::SetAttributes(path, os::kAttrArchive);
    SetActivity("replacing '" + shown + "'");
    std::string kept = path;
    const int error = fresh_ ? os::RenameToHostNameIn(temp_->Paths().front(), fresh_->dosDirectory,
                                                      fresh_->hostName, kept)
                             : os::Rename(temp_->Paths().front(), path);
    if (error != 0) {
        Complain("cannot write '" + shown + "': " + ErrorText(error));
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
    if (out.IsOpen()) os::Close(out);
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
        Say("extract  " + shown_ + (o_.verbose > 0 ? "  from  " + tested.name : std::string()));
    }
    lines_.push_back(std::move(tested));
}

bool Unpacking::After(const ArchiveEntry& entry, const UnpackedListEntry& done) {
    if (done.end != EntryEnd::Judged) return SkipParts(entry);
    uint32_t partStart = entry.offset;
    if (done.unpacked.result.volumeChanges != 0) {
        volumeSize_ = volumes_->VolumeSize();
        partStart = kArchiveHeaderSize;
    }
    position_ = partStart + done.unpacked.last.entryLength;
    return true;
}

EntryWalk::Step Unpacking::Next(ArchiveEntry& entry) {
    for (;;) {
        while (position_ < volumeSize_) {
            if (Interrupted()) {
                interrupted_ = true;
                return Step::Stop;
            }
            int error = 0;
            const WalkStatus status = ReadEntryAt(arc_.file, position_, volumeSize_, entry, error);
            if (status == WalkStatus::IoError) CheckOrExit(error);
            if (status != WalkStatus::Entry) {
                Damage(position_, "the archive is damaged at offset " + std::to_string(position_));
                walkDamaged_ = true;
                return Step::Stop;
            }
            const EntryHeader& h = entry.header;
            const bool continuation = (h.flags & EntryFlags::kContinuesPrevious) != 0;
            if (continuation) StrayPart(entry, passedOverGoesOn_ || IsPassedOver(h));
            if (continuation || IsPassedOver(h)) {
                if (!continuation) {
                    ++filesReached_;
                    bytesReached_ += h.uncompressedSize;
                }
                passedOverGoesOn_ = (h.flags & EntryFlags::kContinuesOnNext) != 0;
                position_ = entry.End();
                continue;
            }
            passedOverGoesOn_ = false;
            ++filesReached_;
            bytesReached_ += h.uncompressedSize;
            current_ = entry;
            const HostRecord* record = RecordOf(entry);
            if (selection_.Selects(entry.path, EntryDisplayName(h),
                                   record != nullptr ? &record->hostPath : nullptr))
                return Step::Entry;
            if (!SkipParts(entry)) return Step::Stop;
        }
        // A first volume's file count tells whether the set goes on; a self-extracting file
        // counts its files too but has no further volumes.
        if (filesReached_ >= arc_.header.fileCount) return Step::End;
        if (arc_.base != 0 && !NextVolumeExists()) return Step::End;
        uint8_t flags = 0;
        if (!volumes_->NextVolume(arc_.file, flags)) {
            ExitOnFault(volumes_->Fault());
            Damage(position_,
                   !lookup_.missing.empty()
                       ? "volume '" + ShownOutput(lookup_.missing) + "' of the set is missing"
                       : "volume '" + ShownOutput(lookup_.damaged) + "' of the set is damaged");
            walkDamaged_ = true;
            return Step::Stop;
        }
        volumeSize_ = volumes_->VolumeSize();
        position_ = kArchiveHeaderSize;
    }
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
                detail = "  (stored " + HexBytes(t.check.stored.data(), 4) + ", computed " +
                         HexBytes(t.check.computed.data(), 4) + ")";
            WriteOut(text + t.name + detail + "\n");
        } else if (!test_ && !t.extracted && v != Verdict::Ok) {
            Complain("'" + t.name + "' not extracted: " + std::string(VerdictText(v)));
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
    constexpr std::string_view kCheckNote =
        "the check value is a 4-byte XOR of the data, much weaker than a CRC";
    if (test_) {
        std::string summary = std::to_string(lines_.size()) + " entr" +
                              (lines_.size() == 1 ? "y" : "ies") + " tested: ";
        const Verdict order[] = {Verdict::Ok, Verdict::ProtectedIntact, Verdict::BadCheck,
                                 Verdict::Damaged, Verdict::WrongPassword};
        bool firstPart = true;
        for (const Verdict v : order) {
            if (counts[static_cast<int>(v)] == 0 && v != Verdict::Ok) continue;
            summary += (firstPart ? "" : ", ") + std::to_string(counts[static_cast<int>(v)]) + " " +
                       std::string(VerdictText(v));
            firstPart = false;
        }
        if (!damage_.empty()) summary += "; the archive is damaged (see above)";
        if (o_.json) {
            json += "]," + DamageJson(damage_) +
                    ",\"summary\":{\"tested\":" + std::to_string(lines_.size());
            for (const Verdict v : order)
                json += "," + JsonString(VerdictText(v)) + ":" +
                        std::to_string(counts[static_cast<int>(v)]);
            json += "},\"note\":" + JsonString(kCheckNote) + "}\n";
            WriteOut(json);
        } else if (!o_.quiet) {
            WriteOut(summary + "; " + std::string(kCheckNote) + "\n");
        }
        const int failed = counts[static_cast<int>(Verdict::BadCheck)] +
                           counts[static_cast<int>(Verdict::Damaged)] +
                           counts[static_cast<int>(Verdict::WrongPassword)];
        if (failed != 0)
            Complain(std::to_string(failed) + " of " + std::to_string(lines_.size()) +
                     " entries failed the test");
    } else if (!o_.quiet) {
        std::string summary = std::to_string(extracted_) + " file(s) extracted";
        if (skipped_ != 0) summary += ", " + std::to_string(skipped_) + " kept";
        const size_t failed = lines_.size() - extracted_;
        if (failed != 0) summary += ", " + std::to_string(failed) + " failed";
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
    position_ = arc_.FirstEntry();
    volumeSize_ = arc_.size;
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
    const UnpackListResult result = UnpackList(job, *this, *this);
    if (result.last) ExitOnFault(result.last->fault);
    if (result.step == Step::End) {
        if (arc_.base != 0 || arc_.header.fileCount != 0) CheckCounts(filesReached_, bytesReached_);
        // Folders and links come after every file.
        if (!test_ && !o_.toStdout)
            RestoreFoldersAndLinks(targetDirectory_, host_, selection_, withPaths_, o_.links,
                                   o_.quiet, outcome_);
        return Finish();
    }
    if (interrupted_ || (!walkDamaged_ && Interrupted())) {
        Complain("interrupted");
        return kExitInterrupted;
    }
    if (result.last && result.last->end == EntryEnd::Broken)
        Damage(current_.offset,
               !lookup_.missing.empty()
                   ? "volume '" + ShownOutput(lookup_.missing) + "' of the set is missing"
                   : "volume '" + ShownOutput(lookup_.damaged) + "' of the set is damaged");
    if (!walkDamaged_ && (!lookup_.missing.empty() || !lookup_.damaged.empty())) {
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
