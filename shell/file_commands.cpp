// file_commands.cpp — copying, deleting, viewing and editing files; the manual on F1.
#include "shell/file_commands.h"

#include <memory>
#include <optional>

#include "os/drives.h"
#include "os/files.h"
#include "shell/archive_commands.h"
#include "shell/command_table.h"
#include "shell/command_texts.h"
#include "shell/directory_window.h"
#include "shell/list_rows.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/tui/editor.h"
#include "shell/tui/file_dialog.h"
#include "shell/tui/message_box.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

// Carries out the file commands on the rows of a directory window and opens the manual. Copying
// and deleting need a nonzero runState.selectedCount, then walk the rows, pass over unmarked ones
// and directories, and let Esc stop the loop between files. Viewing and editing first cut the
// commands down to cmCloseView; from there the code must either hand a window to EnterViewerMode
// or call RestoreModeCommands, or the shell would be left with that one command.
constexpr tui::Rect kDesktopArea{0, 0, 80, tui::kDesktopRows};

std::string WithBackslash(std::string path) {
    // An empty path becomes "\", "A:\TO" becomes "A:\TO\" and "C:\" stays as it is, so a file name
    // can simply be appended.
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

// Viewer mode for what is about to open: only cmCloseView stays enabled.
void EnterViewerCommands() {
    // The order matters: disabling everything second would take cmCloseView away too.
    tui::DisableCommands(tui::CommandSet::all());
    tui::EnableCommand(cmCloseView);
}

// Says why the editor did not take the file; a file it would not save whole opens in the
// viewer instead (returns true then).
bool OpenInViewerInstead(DirectoryWindow& window, const std::string& path, int error) {
    switch (error) {
        case tui::kEditorFileTooLarge:
            tui::MessageBox(Format(kEditorTooLarge, {static_cast<long long>(tui::kMaxEditorFile)}),
                            tui::MessageKind::Error);
            return false;
        case tui::kEditorViewOnly: {
            // The third argument is the message text kEditorViewOnly, not the error code
            // tui::kEditorViewOnly of the case label.
            std::unique_ptr<tui::TextViewerWindow> viewer =
                openTextViewer(path, true, kEditorViewOnly);
            if (viewer == nullptr) return false;
            window.fileViewer = shellApp()->EnterViewerMode(std::move(viewer), kViewerHelpContext);
            return true;
        }
        default:
            tui::MessageBox(IoErrorText(error), tui::MessageKind::Error);
            return false;
    }
}

}  // namespace

void CopyFiles(DirectoryWindow& window) {
    if (runState.selectedCount == 0) {
        tui::MessageBox(kNothingSelectedDot, tui::MessageKind::Information);
        return;
    }
    const std::optional<std::string> target = askTargetDirectory(kTargetNotFoundDot);
    if (!target) return;
    const std::string into = WithBackslash(*target);
    const std::string from = WithBackslash(window.Directory());
    if (os::FullPath(into) == os::FullPath(from)) {
        tui::MessageBox(kCopyOntoItself, tui::MessageKind::Error);
        return;
    }
    for (const std::string& row : window.Rows()) {
        if (!IsMarked(row)) continue;
        // Asked only before a marked row, so a file already being copied is finished. The marks
        // stay, and the window is still redrawn.
        if (EscPressed()) break;
        // Directories are not copied: only their files could be, and those are not listed.
        if (IsDirectoryRow(row)) continue;
        const std::string name = rowFileName(row);
        InfoWindow(std::string(kCopying) + name);
        copyFile(from + name, into + name);
    }
    window.DrawView();
}

void DeleteFiles(DirectoryWindow& window) {
    if (runState.selectedCount == 0) {
        tui::MessageBox(kNothingSelectedDot, tui::MessageKind::Information);
        return;
    }
    if (!tui::IsYes(tui::MessageBox(kConfirmDeleteFiles, tui::MessageKind::Confirmation))) return;
    const std::string from = WithBackslash(window.Directory());
    for (const std::string& row : window.Rows()) {
        if (!IsMarked(row)) continue;
        if (EscPressed()) break;
        if (IsDirectoryRow(row)) continue;  // a marked directory is not removed
        const std::string name = rowFileName(row);
        InfoWindow(std::string(kDeleting) + name);
        // Archive only: read-only, hidden and system files go too. Failures are not reported.
        os::SetAttributes(from + name, os::kAttrArchive);
        os::Erase(from + name);
    }
    // The bar's row number is saved while the list still holds the old rows. Reading the directory
    // waits for the end of the loop, which walks those rows.
    runState.directoryFocus = window.List().FocusedRow();
    window.readDirectory();
    window.DrawView();
}

void ViewFile(DirectoryWindow& window) {
    const std::string* row = window.FocusedRow();
    // Leaves before the commands are cut down, so without a focused row nothing has to be
    // restored.
    if (row == nullptr) return;
    EnterViewerCommands();
    std::unique_ptr<tui::TextViewerWindow> viewer = openTextViewer(rowFileName(*row), true);
    ShellApp& app = *shellApp();
    if (viewer == nullptr) {
        app.RestoreModeCommands();
        tui::MessageBox(kFileTooLarge, tui::MessageKind::Error);
        return;
    }
    window.fileViewer = app.EnterViewerMode(std::move(viewer), kViewerHelpContext);
}

void EditFile(DirectoryWindow& window) {
    ShellApp& app = *shellApp();
    EnterViewerCommands();
    const std::optional<std::string> chosen =
        tui::fileDialog("*.*", kEditFileTitle, kNameLabel, kFileHistory);
    if (chosen) {
        int error = 0;
        // A new name is created empty on disk before the editor loads it, so the file exists even
        // if its text is never saved. Close runs only after a successful Create, and its error
        // counts as well.
        if (!os::Exists(*chosen)) {
            os::File created;
            error = os::Create(created, *chosen);
            if (error == 0) error = os::Close(created);
        }
        if (error != 0) {
            tui::MessageBox(IoErrorText(error), tui::MessageKind::Error);
        } else if (!os::IsDirectory(*chosen)) {
            auto editor = std::make_unique<tui::EditorWindow>(kDesktopArea, *chosen, true);
            // Only an editor that loaded is handed over; otherwise it stays here so that LoadError
            // can still be asked.
            if (editor->Valid()) {
                window.fileEditor = app.EnterViewerMode(std::move(editor), kEditorHelpContext);
                return;
            }
            if (OpenInViewerInstead(window, *chosen, editor->LoadError())) return;
        }
    }
    // Reached after a cancelled dialog, a failed create, a directory name, or a file that neither
    // editor nor viewer opened.
    app.RestoreModeCommands();
    // A new file was made: show it.
    if (chosen && os::Exists(*chosen)) window.RereadDirectory();
}

void ShowHelp() {
    ShellApp& app = *shellApp();
    if (app.ViewerMode()) return;
    // Directory and name are joined without WithBackslash, so one of them must already bring the
    // separator. No commands were disabled here, so a null viewer needs no restoring.
    std::unique_ptr<tui::TextViewerWindow> viewer =
        openTextViewer(runState.programDirectory + std::string(kManualFileName), true);
    if (viewer == nullptr) return;
    app.helpViewer = app.EnterViewerMode(std::move(viewer), kViewerHelpContext);
}

}  // namespace zeb
