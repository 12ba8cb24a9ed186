// comment_commands.cpp — viewing and editing the archive comment and entry comments.
#include "shell/comment_commands.h"

#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "archive/archive_format.h"
#include "engine/request_file.h"
#include "os/drives.h"
#include "os/rewrite.h"
#include "shell/archive_commands.h"
#include "shell/archive_rewrite.h"
#include "shell/archive_window.h"
#include "shell/command_table.h"
#include "shell/command_texts.h"
#include "shell/directory_window.h"
#include "shell/list_rows.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/shell_texts.h"
#include "shell/tui/editor.h"
#include "shell/tui/file_dialog.h"
#include "shell/tui/message_box.h"
#include "support/exchange_files.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/screen_routines.h"
#include "support/temp_archive.h"

namespace zeb {
namespace {

// Shows and edits the comment of an archive, chosen in a directory window, or of one entry, chosen
// in an archive window. Reading copies the comment into the work file Comment.&&&, and a viewer or
// editor is opened on that file. commentArchive and commentEntry remember the source until the
// matching close function runs. Closing an editor disposes the window, rewrites the archive
// through a temporary copy and then erases the work file. CommentFromFile stands apart: it records
// a chosen path in runState.
constexpr tui::Rect kDesktopArea{0, 0, 80, tui::kDesktopRows};

// The archive whose comment is open (a full path), and for an entry comment the offset of the
// entry's header: what closing the editor writes back to.
std::string commentArchive;
// Set by readEntryComment alone. Reading an archive comment leaves it as it was, so it may then
// hold the offset of an earlier entry.
uint32_t commentEntry = 0;

void Information(std::string_view text) { tui::MessageBox(text, tui::MessageKind::Information); }

// Drops drive and directory for use in messages. The parts are joined without a separator, so the
// extension has to bring its own dot.
std::string NameAndExtension(std::string_view path) {
    const os::PathParts parts = os::SplitPath(path);
    return parts.name + parts.extension;
}

// Takes the name from runState.archiveName, not from commentArchive, so the run state must still
// name the archive when this is called.
void ArchiveDamaged() {
    Information(Format(kArchiveDamaged, {FileNameArg{NameAndExtension(runState.archiveName)}}));
}

// A new Comment.&&& (owner only) holding the bytes.
void WriteCommentFile(std::string_view bytes) {
    const std::string path = CommentFilePath();
    os::File file;
    // Declared after file and path, so it is destroyed before the two objects it was given.
    ScopedOutputFile guard{file, path};
    CheckOrExit(os::Create(file, path, os::CreateKind::Private));
    const os::IoResult r = os::Write(
        file,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    CheckOrExit(r.error);
    // A write can succeed and still store fewer bytes than asked, for example 300 of 500; that is
    // treated as a full disk.
    if (r.count != bytes.size()) DiskFullExit();
    // Checked as well, because a delayed write error may surface only when the file is closed.
    CheckOrExit(os::Close(file));
}

// The entry comment of the header at an offset, when it is the row's entry.
bool EntryAt(os::File& archive, uint32_t offset, std::string_view name, ArchiveEntry& entry) {
    uint32_t size = 0;
    CheckOrExit(os::Size(archive, size));
    int error = 0;
    const WalkStatus status = ReadEntryAt(archive, offset, size, entry, error);
    if (status == WalkStatus::IoError) IoErrorExit(error);
    // The offset comes from row text and may be stale or 0, so a readable entry is not enough: it
    // must lie behind the archive header, not be passed over, and carry the row's name. An offset
    // of 0 fails here and sends the caller to its search by name.
    return status == WalkStatus::Entry && offset >= kArchiveHeaderSize &&
           !IsPassedOver(entry.header) && EntryDisplayName(entry.header) == name;
}

// Builds the new archive into the temporary archive with build(archive, temp) and copies it
// back over the archive. The archive is left closed.
void RewriteArchive(os::File& archive,
                    const std::function<RewriteStatus(os::File&, os::File&)>& build) {
    os::RewriteLock lock;
    int error = 0;
    // Only HeldElsewhere stops the rewrite; other results go on. The lock object lives until the
    // function returns and so spans both the build and the copy back.
    if (os::LockForRewrite(commentArchive, lock, false, error) == os::LockResult::HeldElsewhere) {
        os::Close(archive);
        Information(Format(kArchiveInUse, {FileNameArg{NameAndExtension(commentArchive)}}));
        return;
    }
    const std::string tempPath = WorkFilePath(runState.workDirectory, kTempArchiveName);
    os::File temp;
    ScopedOutputFile guard{temp, tempPath};
    CheckOrExit(os::Create(temp, tempPath, os::CreateKind::Private));
    if (build(archive, temp) != RewriteStatus::Done) {
        // The copy back has not run yet, so a failed build costs just the temporary file.
        guard.CloseAndErase();
        os::Close(archive);
        ArchiveDamaged();
        return;
    }
    // Closed and checked before the copy back, so a late write error ends the run while the
    // original is still untouched.
    CheckOrExit(os::Close(temp));
    CopyTempArchive(archive, commentArchive, runState.archiveDrive, runState.workDirectory);
}

// writeArchiveComment: the saved text of Comment.&&& becomes the archive comment; an empty
// text writes nothing.
void writeArchiveComment() {
    std::string text;
    // Emptying the text therefore does not remove an existing comment. An unchanged, non-empty
    // text is written again, since nothing compares it with the old one.
    if (ReadWholeFile(CommentFilePath(), text, kMaxShellComment) != 0 || text.empty()) return;
    InfoWindow(kWritingComment);
    os::File archive;
    if (const int error = os::Open(archive, commentArchive, os::Access::ReadWrite); error != 0) {
        tui::MessageBox(IoErrorText(error), tui::MessageKind::Error);
        return;
    }
    RewriteArchive(archive, [&](os::File& in, os::File& temp) {
        return CopyWithArchiveComment(in, temp, text);
    });
}

// writeEntryComment: likewise for the entry comment; the archive of archive mode is open again
// afterwards (for reading and writing when it may be written).
void writeEntryComment() {
    InfoWindow(kWritingComment);
    // A reference to the file object of archive mode, not a local one: closing it here closes it
    // for the whole shell, so it must be open again on return.
    os::File& archive = shellApp()->ArchiveFile();
    std::string text;
    if (ReadWholeFile(CommentFilePath(), text, kMaxShellComment) == 0 && !text.empty()) {
        // The same object is reopened with write access, which the rewrite needs for the copy
        // back.
        os::Close(archive);
        if (const int error = os::Open(archive, commentArchive, os::Access::ReadWrite);
            error != 0) {
            tui::MessageBox(IoErrorText(error), tui::MessageKind::Error);
        } else {
            RewriteArchive(archive, [&](os::File& in, os::File& temp) {
                return CopyWithEntryComment(in, temp, commentEntry, text);
            });
        }
    }
    // Still open when there was no text to write. After a rewrite, a refused lock or a failed open
    // it is closed and has to be reopened.
    if (archive.IsOpen()) return;
    // A write-protected archive fails the first attempt and is opened for reading; if that fails
    // too, the program exits.
    if (os::Open(archive, commentArchive, os::Access::ReadWrite) != 0)
        CheckOrExit(os::Open(archive, commentArchive, os::Access::Read));
}

// Works for both window types, since it needs nothing but a commentViewer member.
template <class Window>
void OpenViewer(Window& window) {
    std::unique_ptr<tui::TextViewerWindow> viewer = openTextViewer(CommentFilePath());
    if (viewer == nullptr) {
        // Without a viewer no close function will run later, so the work file is erased here.
        os::Erase(CommentFilePath());
        return;
    }
    // Ownership moves to the shell; the window keeps the returned handle, which the close function
    // passes to DisposeWindow.
    window.commentViewer = shellApp()->EnterViewerMode(std::move(viewer), kViewerHelpContext);
}

template <class Window>
void OpenEditor(Window& window) {
    auto editor = std::make_unique<tui::EditorWindow>(kDesktopArea, CommentFilePath());
    if (!editor->Valid()) {
        os::Erase(CommentFilePath());
        return;
    }
    window.commentEditor = shellApp()->EnterViewerMode(std::move(editor), kEditorHelpContext);
}

}  // namespace

// The one place that builds the path, so reading, editing, writing back and erasing agree on the
// same file.
std::string CommentFilePath() { return WorkFilePath(runState.workDirectory, kCommentFileName); }

// Returns true once Comment.&&& holds the comment. Each refusal shows a message, clears the
// archive name again and returns false; on success the name stays set, which ArchiveDamaged relies
// on during the write back.
bool readArchiveComment(DirectoryWindow& window) {
    const std::string* row = window.FocusedRow();
    if (row == nullptr) return false;
    const std::string name = rowFileName(*row);
    SetArchiveName(runState, name);
    const auto refuse = [&](std::string_view text) {
        Information(text);
        SetArchiveName(runState, "");
        return false;
    };
    // The mark is the 28th character, index 27; the length test comes first so that a shorter row
    // is refused instead of read past its end.
    if (row->size() < 28 || (*row)[27] != 'A')
        return refuse(Format(kNotArchiveAttribute, {FileNameArg{name}}));
    // Stored as a full path, so the write back still finds the archive if the current directory
    // changes while the editor is open.
    commentArchive = os::FullPath(name).value_or(name);
    os::File archive;
    if (const int error = os::Open(archive, commentArchive, os::Access::Read); error != 0)
        return refuse(IoErrorText(error));
    uint32_t size = 0;
    CheckOrExit(os::Size(archive, size));
    ArchiveHeader header;
    int error = 0;
    const HeaderStatus status = ReadArchiveHeaderAt(archive, 0, size, header, error);
    if (status == HeaderStatus::IoError) IoErrorExit(error);
    // Signature first, then version, then comment length: a foreign file is reported as no archive
    // rather than as damaged, and a newer format is named before its fields are judged.
    if (status == HeaderStatus::TooShort || !HasArchiveSignature(header)) {
        os::Close(archive);
        return refuse(Format(kNotArchiveSignature, {FileNameArg{name}}));
    }
    if (header.version > kFormatVersion) {
        os::Close(archive);
        return refuse(Format(kNewerVersion, {FormatVersionText(header.version)}));
    }
    if (status == HeaderStatus::CommentPastEnd) {
        os::Close(archive);
        return refuse(Format(kArchiveDamaged, {FileNameArg{name}}));
    }
    std::string comment;
    // The archive comment starts directly behind the fixed header. A length of 0 gives an empty
    // work file and still counts as success.
    CheckOrExit(ReadBytesAt(archive, kArchiveHeaderSize, header.commentLength, comment));
    os::Close(archive);
    WriteCommentFile(comment);
    return true;
}

bool readEntryComment(ArchiveWindow& window) {
    InfoWindow(kReadingArchive);
    const std::string* row = window.FocusedRow();
    if (row == nullptr) return false;
    const std::string name = rowFileName(*row);
    commentArchive = runState.archiveName;
    os::File archive;
    if (const int error = os::Open(archive, commentArchive, os::Access::Read); error != 0) {
        tui::MessageBox(IoErrorText(error), tui::MessageKind::Error);
        return false;
    }
    // The row's own entry; an archive that changed under the row falls back to the first entry
    // of that name.
    ArchiveEntry entry;
    uint32_t rowOffset = 0;
    // The last nine characters of the row hold the header offset, padded with blanks: "     1234"
    // gives digits = 5 and rowOffset = 1234. Shorter rows get the text from RowOffsetText.
    const std::string offsetText =
        row->size() >= 9 ? row->substr(row->size() - 9) : RowOffsetText(*row);
    const size_t digits = offsetText.find_first_not_of(' ');
    // from_chars does not skip blanks, hence the search for the first other character. If nothing
    // can be parsed, rowOffset stays 0, which EntryAt rejects.
    if (digits != std::string::npos)
        std::from_chars(offsetText.data() + digits, offsetText.data() + offsetText.size(),
                        rowOffset);
    bool found = EntryAt(archive, rowOffset, name, entry);
    if (!found) {
        ArchiveWalker walker;
        if (walker.Start(archive) != HeaderStatus::Ok) {
            // Start fails both for I/O errors and for bad headers; a nonzero Error() means the
            // former and ends the program.
            if (walker.Error() != 0) IoErrorExit(walker.Error());
            os::Close(archive);
            ArchiveDamaged();
            return false;
        }
        for (;;) {
            const WalkStatus status = walker.Next(entry);
            if (status == WalkStatus::IoError) IoErrorExit(walker.Error());
            if (status == WalkStatus::Damaged) {
                os::Close(archive);
                ArchiveDamaged();
                return false;
            }
            if (status == WalkStatus::End) break;
            if (EntryDisplayName(entry.header) == name) {
                found = true;
                break;
            }
        }
    }
    std::string comment;
    if (found) {
        // The offset of the entry actually found, which after the search by name can differ from
        // rowOffset.
        commentEntry = entry.offset;
        CheckOrExit(ReadBytesAt(archive, entry.commentOffset, entry.header.commentLength, comment));
    }
    os::Close(archive);
    if (!found) {
        ArchiveDamaged();
        return false;
    }
    WriteCommentFile(comment);
    return true;
}

// kind() decides the static_cast, so it must match the real class of the window. The viewer opens
// only if the comment could be read.
void ViewComment(ListWindow& window) {
    if (window.FocusedRow() == nullptr) return;
    if (window.kind() == ListKind::Directory) {
        auto& directory = static_cast<DirectoryWindow&>(window);
        if (readArchiveComment(directory)) OpenViewer(directory);
    } else {
        auto& archive = static_cast<ArchiveWindow&>(window);
        if (readEntryComment(archive)) OpenViewer(archive);
    }
}

void EditComment(ListWindow& window) {
    const std::string* row = window.FocusedRow();
    if (row == nullptr) return;
    if (window.kind() == ListKind::Directory) {
        auto& directory = static_cast<DirectoryWindow&>(window);
        if (readArchiveComment(directory)) OpenEditor(directory);
    } else {
        // Locked rows refuse editing but not viewing; ViewComment has no such test.
        if (IsLockedRow(*row)) return;
        auto& archive = static_cast<ArchiveWindow&>(window);
        if (readEntryComment(archive)) OpenEditor(archive);
    }
}

void CommentFromFile() {
    // Cleared before the dialog, so cancelling or choosing a missing file or a directory leaves no
    // comment file set, not the previous one.
    runState.commentFile.clear();
    const std::optional<std::string> chosen =
        tui::fileDialog("*.*", kCommentFileTitle, kNameLabel, kFileHistory);
    if (!chosen) return;
    if (!os::Exists(*chosen) || os::IsDirectory(*chosen)) {
        Information(Format(kCommentFileMissing, {*chosen}));
        return;
    }
    runState.commentFile = *chosen;
}

void CloseArchiveCommentViewer(DirectoryWindow& window) {
    shellApp()->DisposeWindow(window.commentViewer);
    os::Erase(CommentFilePath());
}

void CloseArchiveCommentEditor(DirectoryWindow& window) {
    shellApp()->DisposeWindow(window.commentEditor);
    writeArchiveComment();
    // Erased after the write back, which reads its text from this file. The directory is then read
    // again because the rewrite can change the archive's size.
    os::Erase(CommentFilePath());
    window.RereadDirectory();
    window.DrawView();
}

void CloseEntryCommentViewer(ArchiveWindow& window) {
    shellApp()->DisposeWindow(window.commentViewer);
    os::Erase(CommentFilePath());
}

void CloseEntryCommentEditor(ArchiveWindow& window) {
    shellApp()->DisposeWindow(window.commentEditor);
    writeEntryComment();
    os::Erase(CommentFilePath());
    // Taken before the list is rebuilt and restored by row index afterwards. The rebuild is needed
    // because a comment growing from 10 to 30 bytes moves later headers by 20, which makes the
    // offsets kept in their rows stale.
    const int32_t focus = window.List().FocusedRow();
    runState.archiveFocus = focus;
    window.listArchive();
    window.List().FocusRow(focus);
    window.DrawView();
}

}  // namespace zeb
