// archive_window.cpp — the archive window: listing the open archive, totals, counting marks.
#include "shell/archive_window.h"

#include <memory>

#include "os/drives.h"
#include "shell/archive_commands.h"
#include "shell/comment_commands.h"
#include "shell/print_commands.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/shell_texts.h"
#include "shell/tui/message_box.h"
#include "shell/tui/static_text.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

// Shows the open archive as a marked list with its name, a counter of marks and a line of totals,
// and runs the commands that work on its entries. listArchive reads the application's archive file
// into totals_ and the rows; CountMarks puts the marked count and bytes into runState. The text
// lines fetch runState and totals_ through callbacks, so they need no update call of their own.
// Once damage is found the archive file is closed, and a later listing reports the damage again
// without reading.
std::string ArchiveFileName() {
    const os::PathParts parts = os::SplitPath(runState.archiveName);
    return parts.name + parts.extension;
}

}  // namespace

ArchiveWindow::ArchiveWindow(bool twoColumns)
    : ListWindow({1, 1, 79, 22}, std::string(kArchiveTitle), ListKind::Archive, {1, 3, 77, 18},
                 twoColumns ? 2 : 1) {
    InsertBehind(std::make_unique<tui::ParamText>(
        tui::Rect{1, 1, 76, 2}, std::string(kArchiveLine),
        [] { return std::vector<tui::FormatArg>{runState.archiveName}; }));
    InsertBehind(std::make_unique<tui::StaticText>(
        tui::Rect{1, 2, 76, 3}, std::string(twoColumns ? kArchiveHeaderTwo : kArchiveHeaderOne)));
    InsertBehind(std::make_unique<tui::ParamText>(
        tui::Rect{1, 18, 76, 19}, std::string(kArchiveCounter), [] {
            return std::vector<tui::FormatArg>{runState.selectedCount, runState.selectedBytes};
        }));
    // The callback holds this, so the line must not outlive the window whose totals_ it reads.
    InsertBehind(std::make_unique<tui::ParamText>(
        tui::Rect{1, 19, 76, 20}, std::string(kArchiveTotalsLine), [this] {
            return std::vector<tui::FormatArg>{static_cast<long long>(totals_.entryCount),
                                               static_cast<long long>(totals_.totalOriginal),
                                               static_cast<long long>(totals_.totalCompressed),
                                               totals_.RatioText()};
        }));
}

void ArchiveWindow::listArchive() {
    // The marks belong to the rows about to go. Counts, rows and the password flag are cleared
    // before reading because the damage case returns early and would otherwise leave those of the
    // previous listing.
    runState.selectedCount = 0;
    runState.selectedBytes = 0;
    List().SetRows({});
    InfoWindow(kReadingArchive);
    runState.passwordEntriesSeen = false;
    os::File& archive = shellApp()->ArchiveFile();
    ArchiveListing listing;
    if (archive.IsOpen()) {
        listing = ListArchiveRows(archive, runState.sortKey, runState.sortDescending != 0);
    } else {
        listing.status = ListStatus::Damaged;  // closed after an earlier damage
    }
    // Taken before the switch, so the totals line matches this listing even when the damage case
    // returns.
    totals_ = listing.totals;
    switch (listing.status) {
        case ListStatus::IoError:
            // Ends the program, so control does not run on into the next case.
            IoErrorExit(listing.error);
        case ListStatus::Damaged:
            // archive is a reference to the application's own file, so this closes it for the
            // whole shell.
            os::Close(archive);
            tui::MessageBox(Format(kArchiveDamaged, {FileNameArg{ArchiveFileName()}}),
                            tui::MessageKind::Information);
            return;
        case ListStatus::Full:
            tui::MessageBox(kArchiveListFull, tui::MessageKind::Information);
            // A full list is only a warning: the rows that were read are still shown below.
            break;
        case ListStatus::Ok:
            break;
    }
    runState.passwordEntriesSeen = listing.passwordEntriesSeen;
    // With 5 rows a focus of 4 stays and 5 becomes 0; an empty list gives 0 as well. The size must
    // be read before the rows are moved away.
    if (runState.archiveFocus < 0 ||
        runState.archiveFocus >= static_cast<int32_t>(listing.rows.size()))
        runState.archiveFocus = 0;
    ShowRows(std::move(listing.rows), runState.archiveFocus);
}

void ArchiveWindow::CountMarks() {
    // Counts afresh from all rows instead of adjusting the old figures, so they cannot drift from
    // the marks.
    const SelectionCount count = CountArchiveSelection(Rows());
    runState.selectedCount = count.count;
    runState.selectedBytes = count.bytes;
}

bool ArchiveWindow::HandleEvent(tui::Event& event) {
    if (event.kind == tui::Event::Kind::CommandEvent) {
        bool handled = true;
        switch (event.command) {
            case cmDeleteInArchive:
                deleteInArchive(*this);
                break;
            case cmViewComment:
                ViewComment(*this);
                break;
            case cmEditComment:
                EditComment(*this);
                break;
            case cmPrintArchive:
                PrintArchive(*this);
                break;
            case cmPrintComment:
                PrintComment(*this);
                break;
            default:
                // Commands not listed here, like events of other kinds, go on to ListWindow.
                handled = false;
        }
        if (handled) {
            // Clearing the event marks it as used up. DrawView then runs on this window, so a
            // command called above must not destroy it.
            event.clear();
            DrawView();
            return true;
        }
    }
    return ListWindow::HandleEvent(event);
}

}  // namespace zeb
