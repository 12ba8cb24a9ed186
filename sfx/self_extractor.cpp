// self_extractor.cpp — the self-extractor run.
#include "sfx/self_extractor.h"

#include <optional>

#include "archive/archive_format.h"
#include "archive/extract_entry.h"
#include "archive/output_path.h"
#include "archive/program_memory.h"
#include "archive/unpack_entry.h"
#include "archive/unpack_list.h"
#include "codec/codec_memory.h"
#include "engine/progress_window.h"
#include "os/devices.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/input_end.h"
#include "os/keyboard.h"
#include "os/process.h"
#include "os/screen.h"
#include "sfx/stub_length.h"
#include "support/fatal_exit.h"
#include "support/request_protocol.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

constexpr int kBadFormat = 11;  // DOS "invalid format": no program image to stand behind
constexpr size_t kMaxLine = 79;

// One line from the keyboard with echo; Backspace takes back a character. Hidden input
// echoes '*'.
std::string ReadLine(bool hidden) {
    std::string line;
    for (;;) {
        const char c = os::ReadKey();
        if (c == 0) {
            os::ReadKey();  // the second code of an extended key
            continue;
        }
        if (c == '\r' || c == '\n') break;
        if (c == '\b' || c == 0x7F) {
            if (!line.empty() && os::WhereX() > 1) {
                line.pop_back();
                os::GotoXY(os::WhereX() - 1, os::WhereY());
                os::Write(" ");
                os::GotoXY(os::WhereX() - 1, os::WhereY());
            }
            continue;
        }
        if (static_cast<uint8_t>(c) < 0x20 || line.size() >= kMaxLine) continue;
        line += c;
        os::Write(hidden ? std::string_view("*") : std::string_view(&c, 1));
    }
    os::WriteLn();
    return line;
}

[[noreturn]] void EndClean(int code = 0) {
    os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    ShowCursor();
    os::TextColor(os::kLightGray);
    os::TextBackground(os::kBlack);
    os::ClrScr();
    os::Exit(code);
}

std::string DisplayNameOf(const os::PathParts& parts) {
    std::string display = parts.name + parts.extension;
    if (display.size() > 12) display.resize(12);
    if (!display.empty() && display.back() == '.') display.pop_back();
    return display;
}

// The target directory: the parameter when it names a folder, else the current directory;
// always with a trailing backslash. The current directory is left as it was.
std::string TargetDirectory(const std::vector<std::string>& parameters) {
    const std::string current = os::CurrentDirectory();
    std::string target = current;
    if (!parameters.empty() && os::ChangeDirectory(parameters[0]) == 0) {
        target = os::CurrentDirectory();
        os::ChangeDirectory(current);
    }
    return WithBackslash(target);
}

class SelfExtractor {
  public:
    SelfExtractor(os::File& self, uint32_t size, uint32_t stubLength, ArchiveHeader header,
                  std::string display, std::string target)
        : self_(self),
          size_(size),
          first_(stubLength + kArchiveHeaderSize + header.commentLength),
          header_(header),
          display_(std::move(display)),
          target_(std::move(target)) {}

    bool HasProtectedEntries();
    void SetPassword(std::string_view password) {
        passwordGiven_ = !password.empty();
        key_ = FoldPasswordKey(password.substr(0, 12));
    }
    // 0 when every entry was extracted whole, 1 when one was refused, failed its check, or
    // the archive is damaged or unpacking stopped.
    int UnpackAll();

  private:
    os::File& self_;
    uint32_t size_;
    uint32_t first_;  // file offset of the first entry
    ArchiveHeader header_;
    std::string display_, target_;
    bool passwordGiven_ = false;
    PasswordKey key_{};
    CodecMemory codec_;
    ProgressWindow progress_;
};

bool SelfExtractor::HasProtectedEntries() {
    EntriesInFile entries(self_, first_, size_);
    ArchiveEntry entry;
    while (entries.Next(entry) == EntryWalk::Step::Entry)
        if ((entry.header.flags & EntryFlags::kPassword) != 0) return true;
    ExitOnFault(entries.Fault());
    return false;
}

// The stub's lines: each entry's output path, and after it what became of the entry.
class StubLines : public UnpackFrontEnd {
  public:
    explicit StubLines(ProgressWindow& progress) : progress_(progress) {}

    EntryProgress* Progress() override { return &progress_; }
    bool Planned(const ArchiveEntry&, const std::string& path) override {
        progress_.NewLine();
        progress_.WriteText(ScreenText(path));
        return true;
    }
    void Refused(const ArchiveEntry& entry, const std::string& shown, OutputRefusal) override {
        progress_.NewLine();
        progress_.WriteText(ScreenText(shown));
        progress_.MoveToColumn(static_cast<int>(shown.size()) + 5);
        progress_.WriteText(kSfxRefused);
        os::Sound(400, 200);
        progress_.CountFile(entry.header.uncompressedSize);
        ++skipped;
    }
    OverwriteAnswer AskOverwrite(const ArchiveEntry&, const std::string&) override {
        return OverwriteAnswer::Replace;
    }
    void Judged(const ArchiveEntry&, const UnpackedEntry& unpacked,
                const std::string& path) override {
        progress_.MoveToColumn(static_cast<int>(path.size()) + 5);
        if (unpacked.good) {
            progress_.WriteText(kSfxCrcOk);
            return;
        }
        progress_.WriteText(kSfxCrcError);
        os::Sound(400, 200);
        ++skipped;
    }

    int skipped = 0;  // refused, or failed their check

  private:
    ProgressWindow& progress_;
};

int SelfExtractor::UnpackAll() {
    if (UnpackingMemorySetup(codec_, Method::Normal, ProgramMemory()) != SetupResult::Ready) {
        MessageWindow(kSfxNotEnoughMemory);
        os::Close(self_);
        return 1;
    }
    progress_.selectedFiles = header_.fileCount;
    progress_.selectedBytes = static_cast<int32_t>(header_.byteTotal);
    progress_.command = kRequestExtract;  // no method text
    progress_.Draw();
    // The stub's screen has no title line.
    for (int column = 1; column <= os::kScreenColumns; ++column)
        os::PutCell(column, 1, os::Cell{' ', static_cast<uint8_t>(os::kLightGray << 4)});
    progress_.WriteTitle(35 - static_cast<int>(display_.size()) / 2,
                         std::string(kSfxTitle) + display_ + " ");
    const std::string damaged =
        std::string(kSfxArchivePrefix) + display_ + std::string(kSfxIsDamaged);

    InPlaceOutput output;
    UnpackListJob job;
    job.memory = &codec_;
    job.archive = &self_;
    job.targetDirectory = target_;
    job.output = &output;
    job.key = key_;
    job.passwordGiven = passwordGiven_;
    // Entries of a self-extracting archive carry no comment; one that does is passed over.
    StubLines lines(progress_);
    EntriesInFile entries(self_, first_, size_);
    const UnpackListResult result = UnpackList(job, entries, lines);
    ExitOnFault(entries.Fault());
    if (result.last) {
        ExitOnFault(result.last->fault);
        os::Close(self_);  // Esc: unpacking stopped
        return 1;
    }
    // A file cut at an entry boundary ends like a whole one: its header tells.
    const bool whole = !entries.Damaged() && FileCountAgrees(header_, entries.FilesFound()) &&
                       ByteTotalAgrees(header_, entries.BytesFound());
    if (!whole) MessageWindow(damaged);
    os::Close(self_);
    return whole && lines.skipped == 0 ? 0 : 1;
}

}  // namespace

bool MeansYes(std::string_view line) {
    return line.empty() || line.front() == 'J' || line.front() == 'j';
}

int RunSelfExtractor(const std::vector<std::string>& parameters) {
    os::WriteLn();
    os::WriteLn();
    os::WriteLn(" ");
    os::WriteLn();
    const std::string own = os::OwnProgramPath();
    if (own.empty()) IoErrorExit(os::kFileNotFound);
    const std::string display = DisplayNameOf(os::SplitPath(own));
    const std::string target = TargetDirectory(parameters);

    os::File self;
    CheckOrExit(os::Open(self, own, os::Access::Read));
    uint32_t size = 0;
    CheckOrExit(os::Size(self, size));
    const std::optional<uint32_t> stubLength = ElfImageLength(
        [&self](uint64_t offset, std::span<uint8_t> bytes) {
            if (offset > 0xFFFFFFFFu || os::Seek(self, static_cast<uint32_t>(offset)) != 0)
                return false;
            const os::IoResult r = os::Read(self, bytes);
            return r.error == 0 && r.count == bytes.size();
        },
        size);
    if (!stubLength) IoErrorExit(kBadFormat);
    if (size <= *stubLength) return 0;  // the stub alone: no archive behind it

    CheckOrExit(os::Seek(self, *stubLength));
    os::WriteLn();
    os::WriteLn(kSfxBanner);
    ArchiveHeader header;
    int error = 0;
    const HeaderStatus status = ReadArchiveHeaderAt(self, *stubLength, size, header, error);
    if (status == HeaderStatus::IoError) IoErrorExit(error);
    if (status != HeaderStatus::Ok) {
        MessageWindow(std::string(kSfxArchivePrefix) + display + std::string(kSfxIsDamaged));
        EndClean();
    }
    if (header.commentLength != 0) {
        std::string comment;
        CheckOrExit(
            ReadBytesAt(self, *stubLength + kArchiveHeaderSize, header.commentLength, comment));
        os::Write(comment);
    }
    os::WriteLn(std::string(kSfxHolds) + std::to_string(header.fileCount) +
                std::string(kSfxFilesOf) + std::to_string(static_cast<int32_t>(header.byteTotal)) +
                std::string(kSfxBytes));
    os::Write(kSfxQuestion);
    if (!MeansYes(ReadLine(false))) EndClean();

    SelfExtractor extractor(self, size, *stubLength, header, display, target);
    if (extractor.HasProtectedEntries()) {
        os::Write(kSfxPassword);
        extractor.SetPassword(ReadLine(true));
    }
    const int code = extractor.UnpackAll();
    // A script's input may end at the last key: the run's own code, not that of the end.
    os::SetEndOfInputExitCode(code);
    ShowStatusLine(kSfxAnyKey, kSfxAnyKeyColor);
    WaitKey();
    EndClean(code);
}

}  // namespace zeb
