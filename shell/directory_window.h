// directory_window.h — the directory window: the current directory's rows, moving through the
// tree, and the marks the archive and file commands work on.
#pragma once

#include <string>

#include "shell/list_window.h"

namespace zeb {

class DirectoryWindow : public ListWindow {
  public:
    // Covers the desktop; two columns when bit 0 of twoColumns is set.
    explicit DirectoryWindow(bool twoColumns);

    bool HandleEvent(tui::Event& event) override;

    // Rebuilds the list from the disk: no marks, counters 0, the focus on directoryFocus.
    void readDirectory();
    // readDirectory for the same directory: the focus stays on the focused row's file (on the
    // same row number when that file is gone).
    void RereadDirectory();
    // countSelection: selectedCount and selectedBytes from the marks.
    void CountMarks() override;
    void DownDir();  // cmDownDir
    void UpDir();    // cmUpDir
    // The current directory shown on the path line ("C:\WORK", "C:\" at a root).
    const std::string& Directory() const { return directory_; }

    // The option flags of the window, cleared in archive mode so it cannot be selected.
    uint16_t savedOptions = 0;
    // The secondary windows of this window while they are open (viewer mode).
    tui::Window* fileViewer = nullptr;
    tui::Window* fileEditor = nullptr;
    tui::Window* commentViewer = nullptr;
    tui::Window* commentEditor = nullptr;

  protected:
    // The frame, and on its bottom line an active file mask (any but "*.*") and a set password:
    // both apply to every later command without showing anywhere else.
    void DrawBackground(tui::Canvas& canvas) override;

  private:
    std::string directory_;
};

}  // namespace zeb
