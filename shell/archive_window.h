// archive_window.h — the archive window: the entries of the open archive with their totals.
#pragma once

#include "shell/list_window.h"
#include "shell/listing.h"

namespace zeb {

class ArchiveWindow : public ListWindow {
  public:
    // Bounds (1,1)-(79,22) of the desktop; two columns when bit 1 of twoColumns is set.
    explicit ArchiveWindow(bool twoColumns);

    bool HandleEvent(tui::Event& event) override;

    // Reads the open archive into the list and the totals; the focus goes to archiveFocus.
    void listArchive();
    // countArchiveSelection.
    void CountMarks() override;
    const ArchiveTotals& Totals() const { return totals_; }

    tui::Window* commentViewer = nullptr;
    tui::Window* commentEditor = nullptr;

  private:
    ArchiveTotals totals_;
};

}  // namespace zeb
