// directory_window.cpp — the directory window: rows, tree moves, counting marks.
#include "shell/directory_window.h"

#include <memory>

#include "os/drives.h"
#include "os/find.h"
#include "shell/comment_commands.h"
#include "shell/file_commands.h"
#include "shell/listing.h"
#include "shell/option_commands.h"
#include "shell/print_commands.h"
#include "shell/run_state.h"
#include "shell/shell_texts.h"
#include "shell/tui/message_box.h"
#include "shell/tui/static_text.h"
#include "support/format.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

// Keeps the rows, the focus and the mark counters of the directory window in step with the disk.
// Commands arrive in HandleEvent; the two tree moves change the current directory, leave a row
// number in runState.directoryFocus and call readDirectory, which builds the list from these and
// from the mask, attributes and sort order in runState. The order matters, since readDirectory
// takes the focus from there. RereadDirectory adds a search by name, so the focus follows its file
// when rows have shifted.
constexpr std::string_view kAllFiles = "*.*";

}  // namespace

DirectoryWindow::DirectoryWindow(bool twoColumns)
    : ListWindow({0, 0, 80, 23}, std::string(kDirectoryTitle), ListKind::Directory, {1, 3, 79, 21},
                 twoColumns ? 2 : 1) {
    options &= static_cast<uint16_t>(~tui::kOptionShadow);
    // Taken after the shadow bit is cleared, so restoring these options after archive mode does
    // not bring the shadow back.
    savedOptions = options;
    InsertBehind(std::make_unique<tui::ParamText>(
        tui::Rect{1, 1, 70, 2}, std::string(kPathLine),
        [this] { return std::vector<tui::FormatArg>{directory_}; }));
    InsertBehind(std::make_unique<tui::StaticText>(
        tui::Rect{1, 2, 79, 3},
        std::string(twoColumns ? kDirectoryHeaderTwo : kDirectoryHeaderOne)));
    InsertBehind(std::make_unique<tui::ParamText>(
        tui::Rect{1, 21, 79, 22}, std::string(kDirectoryCounter), [] {
            return std::vector<tui::FormatArg>{runState.selectedCount, runState.selectedBytes};
        }));
}

void DirectoryWindow::readDirectory() {
    // New rows carry no marks, so the counters go back to 0 together with the list.
    runState.selectedCount = 0;
    runState.selectedBytes = 0;
    List().SetRows({});
    directory_ = os::CurrentDirectory();
    DirectoryListing listing =
        ReadDirectoryRows(directory_, runState.fileMask, runState.fileAttributes, runState.sortKey,
                          runState.sortDescending != 0);
    for (int i = 0; i < listing.fullPasses; ++i)
        tui::MessageBox(kDirectoryListFull, tui::MessageKind::Information);
    // The focus may come from a longer list or another directory. With 10 rows 0 to 9 are kept, 10
    // or -1 becomes 0; an empty list gives 0 as well.
    if (runState.directoryFocus < 0 ||
        runState.directoryFocus >= static_cast<int32_t>(listing.rows.size()))
        runState.directoryFocus = 0;
    ShowRows(std::move(listing.rows), runState.directoryFocus);
}

void DirectoryWindow::DrawBackground(tui::Canvas& canvas) {
    ListWindow::DrawBackground(canvas);
    const uint8_t attr = Colour(tui::Role::FrameIcon);
    const int bottom = Height() - 1;
    // The password note is set at the right end first and the mask note gets what remains. At 80
    // columns without a password, right is 78 and the mask note may fill 75 cells from column 2.
    // The lower bound of 0 keeps a long password note from making that width negative.
    int right = Width() - 2;
    if (!runState.password.empty()) {
        right -= static_cast<int>(kPasswordSetNote.size());
        canvas.Text(right, bottom, kPasswordSetNote, attr);
    }
    if (runState.fileMask != kAllFiles) {
        const std::string note = Format(kFileMaskNote, {runState.fileMask});
        canvas.Text(2, bottom, note, attr, std::max(0, right - 3));
    }
}

void DirectoryWindow::RereadDirectory() {
    const std::string* row = FocusedRow();
    // Copied, because readDirectory discards the rows this pointer leads into.
    const std::string name = row != nullptr ? rowFileName(*row) : std::string();
    // The fallback when the name is not found again. If the last of 8 rows was deleted, its number
    // 7 is out of range for the 7 left, and readDirectory goes to row 0.
    runState.directoryFocus = List().FocusedRow();
    readDirectory();
    if (name.empty()) return;
    const std::vector<std::string>& now = Rows();
    for (size_t i = 0; i < now.size(); ++i) {
        if (rowFileName(now[i]) != name) continue;
        runState.directoryFocus = static_cast<int32_t>(i);
        List().FocusRow(static_cast<int>(i));
        return;
    }
}

void DirectoryWindow::CountMarks() {
    // A marked directory counts with the files below it, which is why the mask and the attributes
    // are needed here: DOCS with two files and one more in SUB counts as 3.
    const SelectionCount count = CountDirectorySelection(
        Rows(), runState.fileMask, runState.fileAttributes, [] { InfoWindow(kReadingDirectory); });
    runState.selectedCount = count.count;
    runState.selectedBytes = count.bytes;
}

void DirectoryWindow::DownDir() {
    const std::string* row = FocusedRow();
    if (row == nullptr) return;
    // A copy again, since the row is gone after readDirectory.
    const std::string name = rowFileName(*row);
    if (!IsDirectoryRow(*row)) {
        tui::MessageBox(Format(kNotADirectory, {FileNameArg{name}}), tui::MessageKind::Information);
        return;
    }
    os::ChangeDirectory(name);
    runState.directoryFocus = 0;
    readDirectory();
}

void DirectoryWindow::UpDir() {
    // A root such as "C:\" has 3 characters, and the shortest directory below it, "C:\A", has 4.
    if (directory_.size() < 4) {
        tui::MessageBox(kAtDriveRoot, tui::MessageKind::Information);
        return;
    }
    // "C:\DOCS\SUB" gives "SUB".
    const std::string left = directory_.substr(directory_.rfind('\\') + 1);
    os::ChangeDirectory("..");
    // The position of the directory just left among the plain directories of the parent, in
    // the order of a directory search.
    int32_t position = 0;
    os::Search search;
    os::SearchRec entry;
    for (int e = os::FindFirst("*.*", os::kAttrDirectory, search, entry); e == 0;
         e = os::FindNext(search, entry)) {
        // The search also returns ordinary files, so they are skipped here, as are "." and ".."
        // and directories with a further attribute such as hidden. If the name is not met,
        // position ends as the number of directories counted, and readDirectory brings it into
        // range.
        if (entry.attributes != os::kAttrDirectory || entry.name.empty() || entry.name[0] == '.')
            continue;
        if (entry.name == left) break;
        ++position;
    }
    runState.directoryFocus = position;
    readDirectory();
}

bool DirectoryWindow::HandleEvent(tui::Event& event) {
    if (event.kind == tui::Event::Kind::CommandEvent) {
        bool handled = true;
        switch (event.command) {
            case cmDownDir:
                DownDir();
                break;
            case cmUpDir:
                UpDir();
                break;
            case cmFileMask:
                SetFileMask(*this);
                break;
            case cmViewComment:
                ViewComment(*this);
                break;
            case cmEditComment:
                EditComment(*this);
                break;
            case cmPrintComment:
                PrintComment(*this);
                break;
            case cmPrintDirectory:
                PrintDirectory(*this);
                break;
            case cmCopyFiles:
                CopyFiles(*this);
                break;
            case cmDeleteFiles:
                DeleteFiles(*this);
                break;
            case cmViewFile:
                ViewFile(*this);
                break;
            case cmEditFile:
                EditFile(*this);
                break;
            default:
                handled = false;
        }
        if (handled) {
            // Clearing the event keeps a command done here from being handled a second time; the
            // redraw brings the path, the counters and the notes on the frame up to date. Other
            // commands reach ListWindow untouched.
            event.clear();
            DrawView();
            return true;
        }
    }
    return ListWindow::HandleEvent(event);
}

}  // namespace zeb
