// shell_app.h — the shell's application: its windows, the modes and their command sets, the
// viewer windows, opening and closing the archive, and the run from start to end.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/dos.h"
#include "os/files.h"
#include "shell/archive_window.h"
#include "shell/directory_window.h"
#include "shell/shell_texts.h"
#include "shell/tui/application.h"
#include "shell/tui/text_viewer.h"

namespace zeb {

class ShellApp : public tui::Application {
  public:
    ShellApp();
    ~ShellApp() override;

    // The application's commands (after the focused window had its turn).
    bool HandleEvent(tui::Event& event) override;

    // Creates the directory window from the run state and reads the directory.
    void CreateDirectoryWindow();
    DirectoryWindow& directoryWindow() { return *directoryWindow_; }
    // The archive window, nullptr in directory mode.
    ArchiveWindow* archiveWindow() { return archiveWindow_; }
    bool ArchiveMode() const { return archiveWindow_ != nullptr; }
    // The archive of archive mode, open read-only from cmOpenArchive until cmCloseArchive.
    os::File& ArchiveFile() { return archiveFile_; }

    // cmOpenArchive, cmCloseArchive, cmCloseView, cmExitShell, cmChangeDir.
    void OpenArchive();
    void CloseArchive();
    void CloseView();
    void ExitShell();
    void ChangeDir();
    // At start-up after an engine run: reopens the archive window of the saved state.
    void ReopenArchive();

    // Viewer mode: the window covers the desktop, cannot be moved or closed with the mouse,
    // gets the help context (138 viewer, 150 editor), is inserted, and every command but
    // cmCloseView is disabled. Returns the window as inserted.
    tui::Window* EnterViewerMode(std::unique_ptr<tui::Window> window, uint16_t helpContext);
    bool ViewerMode() const;
    // Every command enabled, then the other mode's set disabled.
    void RestoreModeCommands();
    // Takes a secondary window off the desktop and forgets it.
    void DisposeWindow(tui::Window*& window);
    tui::Window* helpViewer = nullptr;

    // Brings the items of the run state that the windows hold up to date before it is saved:
    // the focused rows and whether the archive window is open.
    void SyncRunState();

  private:
    // Switches to archive mode on the open archiveFile_ and lists it (cmOpenArchive step 6).
    void EnterArchiveMode();
    // The same once the header is checked; otherwise closes the archive and says why: the
    // given text for a file that is no archive, the version text for a newer one.
    void EnterArchiveModeIfValid(std::string_view notAnArchive);

    DirectoryWindow* directoryWindow_ = nullptr;
    ArchiveWindow* archiveWindow_ = nullptr;
    os::File archiveFile_;
};

// The running shell, or nullptr.
ShellApp* shellApp();

// openTextViewer: a viewer window over the desktop on a text file, titled with its name. When
// the file cannot be opened, "Kann %s nicht öffnen." (error box) and nothing. A Ctrl+Z that
// ends the text before the file's end, and characters of a host text (hostText: UTF-8 shown
// through code page 437) that code page 437 cannot show, are said in an information box
// (lossyText).
std::unique_ptr<tui::TextViewerWindow> openTextViewer(std::string_view path, bool hostText = false,
                                                      std::string_view lossyText = kViewerLossy);

// What the start arguments say, or nothing for a wrong call (not exactly four arguments, or a
// fourth that is not the launch word).
struct ShellArguments {
    std::string startDirectory, workDirectory, programDirectory;
};
std::optional<ShellArguments> ParseShellArguments(const std::vector<std::string>& arguments);

// Start-up after the argument check: the run state from the request file (or zeb.cnf on the
// first start of a run), the directory window, and the archive window of the saved state.
void StartShell(ShellApp& app, const ShellArguments& arguments);
// The whole shell run after the argument check: state, windows, event loop. Returns the exit
// code (0; the fatal paths end the program themselves).
int RunShell(const ShellArguments& arguments);

}  // namespace zeb
