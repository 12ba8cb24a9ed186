// cli_archive.cpp — DOS paths of host paths, the archive of a run, password, fatal exits.
#include "cli/cli_archive.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "cli/cli_host.h"
#include "cli/cli_pipes.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "engine/request_file.h"
#include "os/codepage.h"
#include "os/critical.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/process.h"
#include "os/std_streams.h"
#include "os/typed_path.h"
#include "sfx/stub_length.h"
#include "support/fatal_exit.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

// What the run is doing, for the message of a fatal exit: the files read and written (quoted,
// or "standard input"/"standard output") and, with them, what they are read and written for.
struct Activity {
    // Empty strings mean "not known". Each setter below replaces the whole struct, so a file name
    // or flag from an earlier step can't leak into a later message.
    std::string text, reading, writing;
    bool textOnFullDisk = false;  // a full disk names what is being done too
};

// The fatal exit handler gets only an error number, so the rest of its message comes from this one
// shared object. It is built on first use.
Activity& CurrentActivity() {
    static Activity activity;
    return activity;
}

// Either stands for a number that doesn't tell the side by itself; the message then names
// everything known about the transfer.
enum class Side { Read, Write, Either };

constexpr int kDataErrorOnDisk = os::kCriticalErrorBase + 4;  // a read the disk's CRC refused

// Which side of a transfer a DOS error comes from; a full disk is always the written one.
Side SideOf(int ioResult) {
    // The same kind of failure can arrive as a plain error number or as a critical error above
    // kCriticalErrorBase, so both forms are listed for each side.
    switch (ioResult) {
        case os::kWriteProtected:
        case os::kDiskWriteError:
        case os::kCriticalErrorBase + os::kCritWriteProtected:
        case os::kCriticalErrorBase + os::kCritWriteFault:
            return Side::Write;
        case os::kDiskReadError:
        case os::kCriticalErrorBase + os::kCritReadFault:
        case kDataErrorOnDisk:
            return Side::Read;
        default:
            return Side::Either;
    }
}

// "extracting 'A.TXT' from 'x.zeb' to 'out/A.TXT'", "reading 'x.zeb'", or the plain text.
std::string Doing(const Activity& a) {
    // With an activity text, the "from" and "to" parts are added only for the files that are
    // known.
    if (!a.text.empty())
        return a.text + (a.reading.empty() ? "" : Format(kDoingFrom, {a.reading})) +
               (a.writing.empty() ? "" : Format(kDoingTo, {a.writing}));
    // Without a text, the files alone make the sentence. When nothing at all is known the result
    // is empty, and OnFatalExit then prints the bare error.
    if (a.writing.empty()) return a.reading.empty() ? "" : Format(kDoingReading, {a.reading});
    return (a.reading.empty() ? "" : Format(kDoingReadingAnd, {a.reading})) +
           Format(kDoingWriting, {a.writing});
}

void OnFatalExit(int ioResult) {
    // The interruption is tested first, so a call that failed after Ctrl+C is reported as an
    // interruption whatever its number. Each branch here relies on EndRun not returning; otherwise
    // a second message would follow.
    if (Interrupted()) {
        Complain(kInterrupted);
        EndRun(kExitInterrupted);
    }
    const Activity& a = CurrentActivity();
    const std::string why = a.text.empty() ? "" : Format(kWhile, {a.text});
    // Zero isn't success here: it stands for a full disk, which has its own messages and exit
    // code.
    if (ioResult == 0) {
        // Only SetWriteFor sets textOnFullDisk. After SetTransfer a full disk names just the file
        // written, even when an activity text is there.
        if (!a.writing.empty() && a.textOnFullDisk && !a.text.empty())
            Complain(Format(kDiskFullWhileWritingFor, {a.writing, a.text}));
        else if (!a.writing.empty())
            Complain(Format(kDiskFullWhileWriting, {a.writing}));
        else
            Complain(Doing(a).empty() ? std::string(kDiskFull)
                                      : Format(kDiskFullWhile, {Doing(a)}));
        EndRun(kExitDiskFull);
    }
    // A side counts only when its file is known. A write fault with no written file recorded falls
    // through to the general message.
    const Side side = SideOf(ioResult);
    if (side == Side::Write && !a.writing.empty())
        Complain(Format(kCannotWrite, {a.writing, why, ErrorText(ioResult)}));
    else if (side == Side::Read && !a.reading.empty())
        Complain(Format(kCannotRead, {a.reading, why, ErrorText(ioResult)}));
    else
        Complain(Doing(a).empty() ? ErrorText(ioResult)
                                  : Format(kDoingFailed, {Doing(a), ErrorText(ioResult)}));
    EndRun(ExitCodeOfError(ioResult));
}

// The last part of a host path has an extension when it holds a dot after its first character.
bool HasExtension(std::string_view host) {
    // Only the last part is searched, so "a.b/c" has no extension. A leading dot doesn't count
    // either: ".zeb" has none, while "x.zeb" has one.
    const size_t slash = host.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? host : host.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0;
}

// The folder of a host path, "." for a bare name.
std::string HostFolderOf(const std::string& host) {
    // "x.zeb" gives ".", "/x.zeb" gives "/", and "out/x.zeb" gives "out".
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

}  // namespace

void InstallFatalExits() { SetFatalExitHandler(OnFatalExit); }

void SetActivity(std::string activity) {
    CurrentActivity() = Activity{std::move(activity), {}, {}};
}

void SetTransfer(std::string activity, std::string reading, std::string writing) {
    CurrentActivity() = Activity{std::move(activity), std::move(reading), std::move(writing)};
}

void SetWriteFor(std::string activity, std::string writing) {
    CurrentActivity() = Activity{std::move(activity), {}, std::move(writing), true};
}

std::string ErrorText(int dosError) {
    // A number missing from the table still gets a message, one that holds the number itself.
    for (const ErrorTextRow& row : kErrorTexts)
        if (row.dosError == dosError) return std::string(row.text);
    return Format(kOtherError, {dosError});
}

int ExitCodeOfError(int dosError) {
    // Call this only after a failure: 0 is not singled out and would give kExitFatal like other
    // unlisted numbers.
    switch (dosError) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 15:
        case 21:
        case 152:
            return kExitCannotOpen;
        default:
            return kExitFatal;
    }
}

std::optional<std::string> DosPathOf(std::string_view hostPath) {
    if (hostPath.empty()) return std::nullopt;
    // The direct mapping wins only if something exists there. Otherwise the resolved path is
    // tried, and last the direct mapping is returned even for a missing file. A returned path is
    // therefore no proof of existence, and callers must check it themselves.
    std::optional<std::string> dos = os::DosPathOfHost(hostPath);
    if (dos && os::Exists(*dos)) return dos;
    // A typed path may run through symbolic links: they are followed here.
    const std::string resolved = os::ResolveTypedPath(hostPath);
    if (resolved != hostPath) {
        if (std::optional<std::string> through = os::DosPathOfHost(resolved)) return through;
    }
    return dos;
}

std::optional<std::string> MakeTypedFolder(const std::string& hostPath) {
    // The folders are made before the lookup, because DosPathOf prefers paths that exist. The
    // directory check then refuses a result that isn't a folder.
    if (os::MakeTypedFolders(hostPath) != 0) return std::nullopt;
    std::optional<std::string> dos = DosPathOf(hostPath);
    if (!dos || !os::IsDirectory(*dos)) return std::nullopt;
    return dos;
}

std::string RequestPathOf(std::string_view fullDos) {
    std::string cwd = os::CurrentDirectory();
    // The backslash is added before comparing, so that with "C:\SUB" as current directory
    // "C:\SUBWAY\A.TXT" isn't taken as lying below it. "C:\SUB\A.TXT" becomes "A.TXT". The current
    // directory itself stays a full path, since the name must be longer than the prefix.
    if (cwd.empty() || cwd.back() != '\\') cwd += '\\';
    if (fullDos.size() > cwd.size() && fullDos.substr(0, cwd.size()) == cwd)
        return std::string(fullDos.substr(cwd.size()));
    return std::string(fullDos);
}

std::optional<ArchiveTarget> LocateArchive(const std::string& hostPath,
                                           std::string_view defaultExtension, bool create,
                                           int& code) {
    if (IsStandardStream(hostPath)) return StandardStreamTarget(create);
    ArchiveTarget target;
    target.host = hostPath;
    // Through a symbolic link of the typed path: the archive is named where the link leads.
    if (!os::DosPathOfHost(hostPath)) {
        // The typed name is kept when the resolved one has no DOS path either, so messages show
        // what the user wrote.
        const std::string resolved = os::ResolveTypedPath(hostPath);
        if (os::DosPathOfHost(resolved)) target.host = resolved;
    }
    // With ".zeb" as default, "backup" stays as it is if a file of that name exists, and becomes
    // "backup.zeb" if it is missing or is a folder. The default must bring its own dot.
    if (!defaultExtension.empty() && !HasExtension(target.host)) {
        const std::optional<std::string> plain = DosPathOf(target.host);
        if (!plain || !os::Exists(*plain) || os::IsDirectory(*plain))
            target.host += std::string(defaultExtension);
    }
    const std::string shown = PrintableHost(target.host);
    // Looked up anew, because the host name may have gained an extension above.
    std::optional<std::string> dos = DosPathOf(target.host);
    if (dos && os::IsDirectory(*dos)) {
        Complain(Format(kIsADirectory, {shown}));
        code = kExitCannotOpen;
        return std::nullopt;
    }
    if (dos && os::Exists(*dos)) {
        target.dos = *dos;
        target.directory = os::SplitPath(*dos).directory;
        target.existed = true;
        return target;
    }
    if (!create) {
        // A name that maps to a DOS path but isn't there gets a different text from one that may
        // be on no mapped drive.
        Complain(Format(kCannotOpen, {shown, dos ? kNoSuchArchive : kNoSuchFileOrUnmapped}));
        code = kExitCannotOpen;
        return std::nullopt;
    }
    // For a new archive only its folder must exist and be mapped. The archive's own DOS path may
    // stay empty, since with existed false both LockArchive and PlaceArchive go by the host name.
    std::optional<std::string> folder = DosPathOf(HostFolderOf(target.host));
    if (!folder || !os::IsDirectory(*folder)) {
        Complain(Format(kCannotCreate,
                        {shown, folder ? ErrorText(os::kPathNotFound) : std::string(kUnmapped)}));
        code = kExitCannotOpen;
        return std::nullopt;
    }
    if (folder->back() != '\\') *folder += '\\';
    target.directory = *folder;
    target.dos = dos.value_or(std::string());
    return target;
}

int LockArchive(ArchiveTarget& target, std::string_view defaultExtension, bool create,
                os::RewriteLock& lock) {
    if (IsStandardStream(target.host)) return 0;  // nothing to share
    const std::string shown = PrintableHost(target.host);
    int error = 0;
    // Target is captured by reference. An existing archive is locked by its DOS path, a new one by
    // its host name because its DOS path may be empty.
    auto take = [&](bool wait) {
        return target.existed ? os::LockForRewrite(target.dos, lock, wait, error)
                              : os::LockHostForRewrite(target.host, lock, wait, error);
    };
    // The first try doesn't wait, so the note about waiting appears only when another program
    // really holds the lock.
    if (take(false) == os::LockResult::HeldElsewhere) {
        Complain(Format(kWaitingForLock, {shown}));
        if (take(true) != os::LockResult::Locked && Interrupted()) {
            Complain(kInterrupted);
            return kExitInterrupted;
        }
        // The other program may have made, replaced or removed it meanwhile.
        int code = 0;
        // An extension added by the first lookup isn't added twice, because HasExtension finds it
        // now. The new result may differ in existed, which decides how PlaceArchive puts the file
        // in place.
        const std::optional<ArchiveTarget> again =
            LocateArchive(target.host, defaultExtension, create, code);
        if (!again) return code;
        target = *again;
    }
    // A lock that cannot be made: the folder takes no new file either, which is said then.
    if (target.existed) {
        // Opened for writing only as a test. PlaceArchive later renames a new file over the
        // archive, and on POSIX systems a rename doesn't ask for write permission on the file it
        // replaces, so a read-only archive has to be refused here.
        os::File writable;
        if (const int denied = os::Open(writable, target.dos, os::Access::ReadWrite); denied != 0) {
            uint8_t attributes = 0;
            // The attributes only choose the wording; the refusal is already decided by the failed
            // open.
            const bool readOnly = os::GetAttributes(target.dos, attributes) == 0 &&
                                  (attributes & os::kAttrReadOnly) != 0;
            Complain(Format(kCannotChange,
                            {shown, readOnly ? std::string(kReadOnly) : ErrorText(denied)}));
            return kExitCannotOpen;
        }
    }
    return 0;
}

int PlaceArchive(const ArchiveTarget& target, os::File& written, const std::string& writtenPath) {
    if (IsStandardStream(target.host)) return PlaceOnStandardOutput(written);
    const std::string shown = PrintableHost(target.host);
    // The CheckOrExit calls below end in OnFatalExit on failure, which takes this text for its
    // message.
    SetActivity(Format(kReplacing, {shown}));
    // Owner and mode are set through the file while it is still open, then it is flushed and
    // closed, and the rename comes last. An error in an earlier step thus leaves the old archive
    // untouched under its name.
    CheckOrExit(target.existed ? os::TakeOverIdentity(target.dos, written)
                               : os::GiveNewFileMode(written));
    CheckOrExit(os::Flush(written));
    CheckOrExit(os::Close(written));
    const int error = target.existed ? os::Rename(writtenPath, target.dos)
                                     : os::RenameToHostName(writtenPath, target.host);
    if (error != 0) {
        Complain(
            Format(target.existed ? kCannotReplace : kCannotCreate, {shown, ErrorText(error)}));
        return ExitCodeOfError(error);
    }
    return 0;
}

std::string QuotedArchive(const ArchiveTarget& target) {
    if (IsStandardStream(target.host)) return std::string(kStandardInput);
    return Format(kQuoted, {PrintableHost(target.host)});
}

std::string QuotedWrittenArchive(const ArchiveTarget& target) {
    if (IsStandardStream(target.host)) return std::string(kStandardOutput);
    return Format(kQuoted, {PrintableHost(target.host)});
}

int OpenArchive(const ArchiveTarget& target, OpenedArchive& out) {
    const std::string shown = PrintableHost(target.host);
    // Set before the first read, so that a fatal read error names the archive.
    SetTransfer({}, QuotedArchive(target), {});
    if (IsStandardStream(target.host)) {
        if (const int code = OpenStandardInputArchive(out.file); code != 0) return code;
    } else if (const int error = os::Open(out.file, target.dos, os::Access::Read); error != 0) {
        Complain(Format(kCannotOpen, {shown, ErrorText(error)}));
        return ExitCodeOfError(error);
    }
    CheckOrExit(os::Size(out.file, out.size));
    std::array<uint8_t, kArchiveHeaderSize> first{};
    const os::IoResult r = os::Read(out.file, first);
    CheckOrExit(r.error);
    // The count is tested first: a file shorter than a header can't be an archive, and its missing
    // bytes are only the zeros of the initialiser.
    const bool signature =
        r.count == kArchiveHeaderSize && first[0] == kSignature0 && first[1] == kSignature1;
    out.base = 0;
    if (!signature) {
        // The four bytes that open every ELF file. Without them no stub is looked for, and the
        // file is refused as not an archive.
        const bool elf = r.count >= 4 && first[0] == 0x7F && first[1] == 'E' && first[2] == 'L' &&
                         first[3] == 'F';
        // The archive of a self-extracting file starts where the stub's ELF image ends.
        os::File& file = out.file;
        const std::optional<uint32_t> image =
            elf ? ElfImageLength(
                      [&file](uint64_t offset, std::span<uint8_t> bytes) {
                          std::string read;
                          // ReadBytesAt takes 32-bit offsets, so a larger one is reported as
                          // unreadable instead of being cut to a wrong position.
                          if (offset > 0xFFFFFFFF ||
                              ReadBytesAt(file, static_cast<uint32_t>(offset),
                                          static_cast<uint32_t>(bytes.size()), read) != 0)
                              return false;
                          std::copy(read.begin(), read.end(), bytes.begin());
                          return true;
                      },
                      out.size)
                : std::nullopt;
        auto signatureAt = [&](uint32_t at) {
            std::string bytes;
            // Zero means that no stub length is known. The sum is made in 64 bits, because near
            // the 4 GB limit a 32-bit sum could wrap to a small number and pass the test.
            if (at == 0 || uint64_t{at} + kArchiveHeaderSize > out.size) return false;
            CheckOrExit(ReadBytesAt(out.file, at, 2, bytes));
            return static_cast<uint8_t>(bytes[0]) == kSignature0 &&
                   static_cast<uint8_t>(bytes[1]) == kSignature1;
        };
        // The length read from the file's own ELF image is tried first, since it holds for
        // whatever stub the file was made with. The length of the installed XTK.OVL is the
        // fallback and fits only a file with a stub of equal length.
        if (image && signatureAt(*image)) {
            out.base = *image;
        } else if (elf && signatureAt(StubLength())) {
            out.base = StubLength();
        } else {
            Complain(Format(kNotAnArchive, {shown}));
            return kExitDamaged;
        }
    }
    int error = 0;
    const HeaderStatus status =
        ReadArchiveHeaderAt(out.file, out.base, out.size, out.header, error);
    if (status == HeaderStatus::IoError) CheckOrExit(error);
    if (status != HeaderStatus::Ok) {
        Complain(Format(kCommentPastEnd, {shown}));
        return kExitDamaged;
    }
    // Archives of the same or an older format version go on; only newer ones are refused.
    if (out.header.version > kFormatVersion) {
        Complain(Format(kNeedsNewer, {shown, FormatVersionText(out.header.version)}));
        return kExitDamaged;
    }
    // FirstEntry adds the same comment length to the base and header size, so the entries begin
    // right behind the bytes read here.
    CheckOrExit(ReadBytesAt(out.file, out.base + kArchiveHeaderSize, out.header.commentLength,
                            out.comment));
    return 0;
}

std::string StubPath() {
    const std::string own = os::OwnProgramPath();
    if (own.empty()) return {};
    const std::string path = os::SplitPath(own).directory + "XTK.OVL";
    return os::Exists(path) ? path : std::string();
}

// Every failure gives 0, which OpenArchive's signature test rejects as a position, so a missing or
// unreadable stub needs no handling of its own there.
uint32_t StubLength() {
    const std::string path = StubPath();
    if (path.empty()) return 0;
    os::File stub;
    if (os::Open(stub, path, os::Access::Read) != 0) return 0;
    uint32_t size = 0;
    if (os::Size(stub, size) != 0) return 0;
    return size;
}

int CreateBesideFile(os::File& file, std::string_view dosDirectory, std::string_view shown,
                     std::string& path) {
    // Stale files go first, before this run has a file of its own in the folder.
    os::RemoveStaleBeside(dosDirectory);
    if (const int error = os::CreateBeside(file, dosDirectory, path); error != 0) {
        Complain(Format(kCannotCreateBeside, {shown, ErrorText(error)}));
        return ExitCodeOfError(error);
    }
    return 0;
}

// The exit action holds the address of this object, which is why copying is deleted.
PendingFiles::PendingFiles() : action_(os::AtExit([this] { EraseAll(); })) {}

PendingFiles::~PendingFiles() {
    // The action must be cancelled as well, or the end of the run would call EraseAll on an object
    // that is gone.
    EraseAll();
    os::CancelAtExit(action_);
}

void PendingFiles::EraseAll() {
    for (const std::string& path : paths_) os::Erase(path);
    // Clearing the list makes a second call do nothing, so the exit action and the destructor can
    // both come here.
    paths_.clear();
}

std::optional<std::string> ObtainPassword(const Options& options, bool confirm, int& code) {
    std::string typed;
    // Asking on the terminal takes precedence over a password file when both options are set.
    if (options.askPassword) {
        // On the terminal, also when standard input is a pipe.
        const std::optional<std::string> first = os::AskTerminal(kPasswordPrompt, false);
        if (!first) {
            code = Interrupted() ? kExitInterrupted : kExitUsage;
            Complain(Interrupted() ? kInterrupted : kNoTerminalPassword);
            return std::nullopt;
        }
        // An empty first answer means no password, so there is nothing to confirm.
        if (confirm && !first->empty()) {
            const std::optional<std::string> again = os::AskTerminal(kPasswordAgainPrompt, false);
            if (!again || *again != *first) {
                code = Interrupted() ? kExitInterrupted : kExitUsage;
                Complain(Interrupted() ? kInterrupted : kPasswordsDiffer);
                return std::nullopt;
            }
        }
        typed = *first;
    } else if (options.passwordFile) {
        // As typed: through links, "-" and /dev/stdin, a process substitution's /dev/fd/N.
        const std::string shown = PrintableHost(*options.passwordFile);
        std::string text;
        if (const int error = os::ReadTypedFile(*options.passwordFile, 4096, text); error != 0) {
            Complain(Format(kCannotReadPasswordFile, {shown, ErrorText(error)}));
            code = kExitCannotOpen;
            return std::nullopt;
        }
        // Only the first line counts, without its line end: "abc\r\nxyz" gives "abc". A text with
        // no line end is taken whole.
        typed = text.substr(0, text.find_first_of("\r\n"));
    } else {
        return std::string();
    }
    // Converted before it is measured, so the limit counts code page 437 characters: "é" is two
    // bytes in UTF-8 but one here.
    const std::optional<std::string> cp437 = os::Utf8ToCp437(typed);
    if (!cp437) {
        Complain(kPasswordNotCp437);
        code = kExitUsage;
        return std::nullopt;
    }
    if (cp437->size() > kMaxPassword) {
        // Too long a password isn't an error: the user is told, the run goes on with its first
        // kMaxPassword characters, and code stays unchanged.
        Complain(kPasswordCut);
        return cp437->substr(0, kMaxPassword);
    }
    return *cp437;
}

}  // namespace zeb::cli
