// shell_app.cpp — the shell's application: modes, archive window, viewers, start and end.
#include "shell/shell_app.h"

#include <array>

#include "archive/archive_format.h"
#include "engine/request_file.h"
#include "os/drives.h"
#include "shell/archive_commands.h"
#include "shell/comment_commands.h"
#include "shell/file_commands.h"
#include "shell/menus.h"
#include "shell/option_commands.h"
#include "shell/run_state.h"
#include "shell/shell_ending.h"
#include "shell/shell_texts.h"
#include "shell/tui/critical_error.h"
#include "shell/tui/editor.h"
#include "shell/tui/file_dialog.h"
#include "shell/tui/message_box.h"
#include "support/exchange_files.h"
#include "support/fatal_exit.h"
#include "support/format.h"

namespace zeb {
namespace {

// The running application, not owned here: the constructor sets it and the destructor clears it,
// so shellApp() returns null outside that time.
ShellApp* theShell = nullptr;

constexpr tui::Rect kDesktopArea{0, 0, 80, tui::kDesktopRows};

enum class HeaderCheck { Ok, NotArchive, Newer };

// Reads the 12-byte header of the open archive. A file too short for a header is not an
// archive. Read errors are fatal.
HeaderCheck CheckArchiveHeader(os::File& file, uint8_t& version) {
    std::array<uint8_t, kArchiveHeaderSize> bytes{};
    const os::IoResult r = os::Read(file, bytes);
    // A short file is no read error: it arrives with error 0 and a small count, and is answered as
    // NotArchive below. Only a real error ends the program.
    if (r.error != 0) IoErrorExit(r.error);
    if (r.count < bytes.size()) return HeaderCheck::NotArchive;
    const ArchiveHeader header = DecodeArchiveHeader(bytes);
    // The signature comes before the version, because that byte means nothing in a foreign file.
    // The caller's version is therefore set only for Ok and Newer.
    if (!HasArchiveSignature(header)) return HeaderCheck::NotArchive;
    version = header.version;
    return version > kFormatVersion ? HeaderCheck::Newer : HeaderCheck::Ok;
}

std::string ArchiveFileName() {
    const os::PathParts parts = os::SplitPath(runState.archiveName);
    return parts.name + parts.extension;
}

void Information(std::string_view text) { tui::MessageBox(text, tui::MessageKind::Information); }

}  // namespace

ShellApp* shellApp() { return theShell; }

ShellApp::ShellApp() {
    theShell = this;
    SetMenuBar(BuildMenuBar());
    SetStatusLine(BuildStatusLine());
    tui::InstallCriticalErrorHandler();
    // Starts from everything enabled and cuts down to directory mode. The directory set is enabled
    // last, so a command that belonged to both sets would stay available.
    tui::EnableCommands(tui::CommandSet::all());
    tui::DisableCommands(ArchiveCommands());
    tui::EnableCommands(DirectoryCommands());
}

ShellApp::~ShellApp() {
    // The comparison keeps the pointer intact if another ShellApp has registered itself in the
    // meantime.
    if (theShell == this) theShell = nullptr;
}

void ShellApp::CreateDirectoryWindow() {
    directoryWindow_ =
        desktop().insert(std::make_unique<DirectoryWindow>((runState.twoColumns & 1) != 0));
    // Keeps the normal options aside: EnterArchiveMode sets them to 0 and CloseArchive puts them
    // back from this copy.
    directoryWindow_->savedOptions = directoryWindow_->options;
    directoryWindow_->readDirectory();
}

bool ShellApp::HandleEvent(tui::Event& event) {
    if (event.kind != tui::Event::Kind::CommandEvent) return tui::Application::HandleEvent(event);
    switch (event.command) {
        case cmChangeDir:
            ChangeDir();
            break;
        case cmOpenArchive:
            OpenArchive();
            break;
        case cmCloseArchive:
            CloseArchive();
            break;
        case cmExitShell:
            ExitShell();
            break;
        case cmCloseView:
            CloseView();
            break;
        case cmHelp:
            ShowHelp();
            break;
        case cmAddToArchive:
            AddToArchive();
            break;
        case cmMakeMva:
            MakeMva();
            break;
        case cmMakeSea:
            MakeSea();
            break;
        case cmFreshen:
            FreshenArchive();
            break;
        case cmUpdate:
            UpdateArchive();
            break;
        case cmExtract:
            ExtractEntries();
            break;
        case cmExtractWithPath:
            ExtractEntriesWithPath();
            break;
        case cmExtractMva:
            ExtractMva();
            break;
        case cmTest:
            TestEntries();
            break;
        case cmPassword:
            SetPassword();
            break;
        case cmPreferences:
            preferences();
            break;
        case cmSort:
            SortOrder();
            break;
        case cmSaveSettings:
            SaveSettings();
            break;
        case cmCommentFromFile:
            CommentFromFile();
            break;
        default:
            return tui::Application::HandleEvent(event);
    }
    // Only commands handled above get here, and clearing the event keeps them from being handled
    // twice. Unknown commands have already left through the default case, with the base class's
    // answer.
    event.clear();
    return true;
}

void ShellApp::OpenArchive() {
    if (ArchiveMode()) return;
    const std::string* row = directoryWindow_->FocusedRow();
    if (row == nullptr) return;
    // Saved before anything else, because entering archive mode empties the directory list and the
    // position could not be read from it any more.
    runState.directoryFocus = directoryWindow_->List().FocusedRow();
    const std::string name = rowFileName(*row);
    if (IsDirectoryRow(*row)) {
        Information(Format(kDirectoryIsNoArchive, {FileNameArg{name}}));
        return;
    }
    // The full path keeps the name usable whatever directory is current later. If it cannot be
    // worked out, the plain name from the row is used.
    SetArchiveName(runState, os::FullPath(name).value_or(name));
    if (const int error = os::Open(archiveFile_, runState.archiveName, os::Access::Read);
        error != 0)
        IoErrorExit(error);
    EnterArchiveModeIfValid(kNotAnArchive);
}

void ShellApp::ReopenArchive() {
    if (const int error = os::Open(archiveFile_, runState.archiveName, os::Access::Read);
        error != 0) {
        // Gone since the request was written: say so and stay in directory mode, instead of a
        // fatal exit that every restart would repeat.
        tui::MessageBox(IoErrorText(error), tui::MessageKind::Error);
        // StartShell reopens an archive only when the name is not empty, so clearing it here also
        // drops the stored archive.
        SetArchiveName(runState, "");
        return;
    }
    EnterArchiveModeIfValid(kRestoredNotAnArchive);
}

// Expects archiveFile_ to be open already. On return the file is still open only if archive mode
// was entered; both refusals close it before showing their message.
void ShellApp::EnterArchiveModeIfValid(std::string_view notAnArchive) {
    uint8_t version = 0;
    switch (CheckArchiveHeader(archiveFile_, version)) {
        case HeaderCheck::NotArchive:
            os::Close(archiveFile_);
            Information(Format(notAnArchive, {FileNameArg{ArchiveFileName()}}));
            return;
        case HeaderCheck::Newer:
            os::Close(archiveFile_);
            Information(Format(kNewerVersion, {FormatVersionText(version)}));
            SetArchiveName(runState, "");
            return;
        case HeaderCheck::Ok:
            EnterArchiveMode();
            return;
    }
}

void ShellApp::EnterArchiveMode() {
    tui::DisableCommands(DirectoryCommands());
    tui::EnableCommands(ArchiveCommands());
    // The directory window is not destroyed, only emptied and given options 0. CloseArchive
    // restores its options and reads the directory again.
    directoryWindow_->List().SetRows({});
    directoryWindow_->options = 0;
    archiveWindow_ =
        desktop().insert(std::make_unique<ArchiveWindow>((runState.twoColumns & 2) != 0));
    archiveWindow_->listArchive();
    archiveWindow_->DrawView();
}

void ShellApp::CloseArchive() {
    if (!ArchiveMode()) return;
    os::Close(archiveFile_);
    directoryWindow_->options = directoryWindow_->savedOptions;
    tui::DisableCommands(ArchiveCommands());
    tui::EnableCommands(DirectoryCommands());
    // Destroying the window leaves the pointer dangling, so it is set to null at once; ViewerMode
    // tests it before looking inside.
    desktop().Destroy(archiveWindow_);
    archiveWindow_ = nullptr;
    // The position belonged to the archive just closed and must not carry over to the next one.
    runState.archiveFocus = 0;
    directoryWindow_->select();
    directoryWindow_->readDirectory();
    runState.passwordEntriesSeen = false;
    directoryWindow_->DrawView();
}

// Looks at the window pointers themselves, so there is no separate flag to keep in step. It relies
// on each pointer being set to null when its window is closed, as DisposeWindow does. Either main
// window may be missing, hence the null tests.
bool ShellApp::ViewerMode() const {
    const DirectoryWindow* d = directoryWindow_;
    const bool directoryViews =
        d != nullptr && (d->fileViewer || d->fileEditor || d->commentViewer || d->commentEditor);
    const bool archiveViews = archiveWindow_ != nullptr &&
                              (archiveWindow_->commentViewer || archiveWindow_->commentEditor);
    return helpViewer != nullptr || directoryViews || archiveViews;
}

// Takes over the window, stretches it over the whole desktop and hands it to the desktop, which
// owns it from then on. The pointer returned is for the caller to remember, so that the window can
// be found again when it is closed.
tui::Window* ShellApp::EnterViewerMode(std::unique_ptr<tui::Window> window, uint16_t helpContext) {
    window->SetBounds(kDesktopArea);
    window->frameFlags = 0;
    window->helpContext = helpContext;
    tui::Window* raw = desktop().insert(std::move(window));
    // With only cmCloseView left enabled, a command such as closing the archive is not available
    // while a viewer depends on the windows beneath. RestoreModeCommands lifts this.
    tui::DisableCommands(tui::CommandSet::all());
    tui::EnableCommand(cmCloseView);
    return raw;
}

void ShellApp::RestoreModeCommands() {
    tui::EnableCommands(tui::CommandSet::all());
    // The mode itself says which set to take away: with an archive open the directory commands go,
    // otherwise the archive commands.
    tui::DisableCommands(ArchiveMode() ? DirectoryCommands() : ArchiveCommands());
}

// The pointer comes by reference so that the caller's own member becomes null, not a copy of it. A
// null pointer is accepted and does nothing.
void ShellApp::DisposeWindow(tui::Window*& window) {
    if (window == nullptr) return;
    desktop().Destroy(window);
    window = nullptr;
}

void ShellApp::CloseView() {
    DirectoryWindow& d = *directoryWindow_;
    // Changed text of the editor about to close: saved, discarded, or the editor stays.
    tui::Window* editor = nullptr;
    // Follows the same precedence as the closing branches below: help, file viewer, file editor,
    // then comments. If a help or file viewer is the one to close, no editor is asked about its
    // text.
    if (helpViewer == nullptr && d.fileViewer == nullptr) {
        if (d.fileEditor != nullptr)
            editor = d.fileEditor;
        else if (ArchiveMode())
            editor = archiveWindow_->commentEditor;
        else
            editor = d.commentEditor;
    }
    // The cast of a null pointer gives null, so without an editor the question is skipped. If the
    // editor refuses, the return comes before any window is destroyed or command enabled, and
    // viewer mode simply goes on.
    if (auto* e = dynamic_cast<tui::EditorWindow*>(editor); e != nullptr && !e->MayClose()) return;
    // One call closes one window, the first in this order.
    if (helpViewer != nullptr) {
        DisposeWindow(helpViewer);
    } else if (d.fileViewer != nullptr) {
        DisposeWindow(d.fileViewer);
    } else if (d.fileEditor != nullptr) {
        DisposeWindow(d.fileEditor);
        d.RereadDirectory();  // the file may have changed
    } else if (ArchiveMode()) {
        if (archiveWindow_->commentEditor != nullptr)
            CloseEntryCommentEditor(*archiveWindow_);
        else if (archiveWindow_->commentViewer != nullptr)
            CloseEntryCommentViewer(*archiveWindow_);
    } else if (d.commentEditor != nullptr) {
        CloseArchiveCommentEditor(d);
    } else if (d.commentViewer != nullptr) {
        CloseArchiveCommentViewer(d);
    }
    RestoreModeCommands();
    Redraw();
}

void ShellApp::ExitShell() { EndShellWithRequest(kRequestQuit); }

void ShellApp::ChangeDir() {
    if (!tui::changeDirDialog()) return;
    // The old index refers to rows of the previous directory, so it is reset before the new one is
    // read.
    runState.directoryFocus = 0;
    directoryWindow_->readDirectory();
    directoryWindow_->DrawView();
}

// Copies what only the live windows know into runState. While an archive is open, directoryFocus
// is left alone: the directory list is empty then, and the value stored by OpenArchive is the
// right one.
void ShellApp::SyncRunState() {
    runState.archiveWindowOpen = ArchiveMode();
    if (ArchiveMode()) {
        runState.archiveFocus = archiveWindow_->List().FocusedRow();
    } else {
        runState.archiveFocus = 0;
        if (directoryWindow_ != nullptr)
            runState.directoryFocus = directoryWindow_->List().FocusedRow();
    }
}

std::unique_ptr<tui::TextViewerWindow> openTextViewer(std::string_view path, bool hostText,
                                                      std::string_view lossyText) {
    std::vector<std::string> lines;
    tui::TextRead read;
    read.hostText = hostText;
    if (tui::ReadTextLines(path, lines, &read) != 0) {
        tui::MessageBox(Format(kCannotOpen, {path}), tui::MessageKind::Error);
        return nullptr;
    }
    // Neither message stops the viewer. A file that was both converted with loss and cut short
    // gives two messages, one after the other, and then opens with the lines that were read.
    if (read.encoding == os::TextEncoding::Utf8Lossy) Information(lossyText);
    if (read.StoppedEarly())
        Information(Format(kViewerStopped, {static_cast<long long>(read.stoppedAt),
                                            static_cast<long long>(read.size)}));
    return std::make_unique<tui::TextViewerWindow>(kDesktopArea, std::string(path),
                                                   std::move(lines));
}

std::optional<ShellArguments> ParseShellArguments(const std::vector<std::string>& arguments) {
    // The count is tested first, so arguments[3] exists when it is compared. The fourth argument
    // only has to equal kLaunchWord; the first three are passed on in their order.
    if (arguments.size() != 4 || arguments[3] != kLaunchWord) return std::nullopt;
    return ShellArguments{arguments[0], arguments[1], arguments[2]};
}

void StartShell(ShellApp& app, const ShellArguments& arguments) {
    // Begins with a fresh state, so nothing from an earlier run remains. The directories must be
    // filled in before the next step, because the path of the request file is built from
    // workDirectory.
    runState = RunState{};
    runState.startDirectory = arguments.startDirectory;
    runState.workDirectory = arguments.workDirectory;
    runState.programDirectory = arguments.programDirectory;
    runState.targetDirectory = arguments.startDirectory;

    const std::string requestPath = WorkFilePath(runState.workDirectory, kRequestFileName);
    // The request file tells a restart from a first start: if it exists, its header supplies the
    // state, otherwise the settings are loaded.
    const bool fromRequest = os::Exists(requestPath);
    if (!fromRequest) {
        loadSettings(runState);
    } else {
        os::File request;
        RequestHeader header;
        int error = os::Open(request, requestPath, os::Access::Read);
        // The header is read only if the open succeeded, so one variable carries either failure to
        // the same clean-up.
        if (error == 0) error = ReadRequestHeader(request, header);
        if (error != 0) {
            // An unreadable request would end every restart the same way: drop it, so that the
            // restarted shell takes its settings from zeb.cnf.
            os::Close(request);
            os::Erase(requestPath);
            // Must come last, since it ends the program; the request has to be closed and erased
            // by then.
            IoErrorExit(error);
        }
        os::Close(request);
        RestoreState(runState, header);
    }

    // Only now is the state complete: the window takes its column setting from runState, and
    // ReopenArchive needs the window to exist.
    app.CreateDirectoryWindow();
    // The empty test protects the access to the first character. An archive on drive A or B, the
    // floppy drives, is not reopened: "C:\X" passes, while "a:\X" becomes 'A' and leaves the shell
    // in directory mode.
    if (fromRequest && runState.archiveWindowOpen && !runState.archiveName.empty() &&
        os::DosUpper(runState.archiveName[0]) > 'B')
        app.ReopenArchive();
}

int RunShell(const ShellArguments& arguments) {
    // The application must exist before StartShell, which creates windows on its desktop. Being
    // local, it is destroyed on return, and that clears the global pointer.
    ShellApp app;
    StartShell(app, arguments);
    app.Run();
    return 0;
}

}  // namespace zeb
