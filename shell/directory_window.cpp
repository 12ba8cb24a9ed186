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

constexpr std::string_view kAllFiles = "*.*";

}  // namespace

DirectoryWindow::DirectoryWindow(bool twoColumns)
    : ListWindow({0, 0, 80, 23}, std::string(kDirectoryTitle), ListKind::Directory,
                 {1, 3, 79, 21}, twoColumns ? 2 : 1) {
    options &= static_cast<uint16_t>(~tui::kOptionShadow);
    savedOptions = options;
    insertBehind(std::make_unique<tui::ParamText>(
        tui::Rect{1, 1, 70, 2}, std::string(kPathLine),
        [this] { return std::vector<tui::FormatArg>{directory_}; }));
    insertBehind(std::make_unique<tui::StaticText>(
        tui::Rect{1, 2, 79, 3}, std::string(twoColumns ? kDirectoryHeaderTwo : kDirectoryHeaderOne)));
    insertBehind(std::make_unique<tui::ParamText>(
        tui::Rect{1, 21, 79, 22}, std::string(kDirectoryCounter), [] {
            return std::vector<tui::FormatArg>{runState.selectedCount, runState.selectedBytes};
        }));
}

void DirectoryWindow::readDirectory() {
    runState.selectedCount = 0;
    runState.selectedBytes = 0;
    list().setRows({});
    directory_ = os::CurrentDirectory();
    DirectoryListing listing =
        ReadDirectoryRows(directory_, runState.fileMask, runState.fileAttributes,
                          runState.sortKey, runState.sortDescending != 0);
    for (int i = 0; i < listing.fullPasses; ++i)
        tui::messageBox(kDirectoryListFull, tui::MessageKind::Information);
    if (runState.directoryFocus < 0 ||
        runState.directoryFocus >= static_cast<int32_t>(listing.rows.size()))
        runState.directoryFocus = 0;
    showRows(std::move(listing.rows), runState.directoryFocus);
}

void DirectoryWindow::drawBackground(tui::Canvas& canvas) {
    ListWindow::drawBackground(canvas);
    const uint8_t attr = colour(tui::Role::FrameIcon);
    const int bottom = height() - 1;
    int right = width() - 2;
    if (!runState.password.empty()) {
        right -= static_cast<int>(kPasswordSetNote.size());
        canvas.text(right, bottom, kPasswordSetNote, attr);
    }
    if (runState.fileMask != kAllFiles) {
        const std::string note = Format(kFileMaskNote, {runState.fileMask});
        canvas.text(2, bottom, note, attr, std::max(0, right - 3));
    }
}

void DirectoryWindow::rereadDirectory() {
    const std::string* row = focusedRow();
    const std::string name = row != nullptr ? rowFileName(*row) : std::string();
    runState.directoryFocus = list().focusedRow();
    readDirectory();
    if (name.empty()) return;
    const std::vector<std::string>& now = rows();
    for (size_t i = 0; i < now.size(); ++i) {
        if (rowFileName(now[i]) != name) continue;
        runState.directoryFocus = static_cast<int32_t>(i);
        list().focusRow(static_cast<int>(i));
        return;
    }
}

void DirectoryWindow::countMarks() {
    const SelectionCount count =
        CountDirectorySelection(rows(), runState.fileMask, runState.fileAttributes,
                                [] { InfoWindow(kReadingDirectory); });
    runState.selectedCount = count.count;
    runState.selectedBytes = count.bytes;
}

void DirectoryWindow::downDir() {
    const std::string* row = focusedRow();
    if (row == nullptr) return;
    const std::string name = rowFileName(*row);
    if (!IsDirectoryRow(*row)) {
        tui::messageBox(Format(kNotADirectory, {FileNameArg{name}}), tui::MessageKind::Information);
        return;
    }
    os::ChangeDirectory(name);
    runState.directoryFocus = 0;
    readDirectory();
}

void DirectoryWindow::upDir() {
    if (directory_.size() < 4) {
        tui::messageBox(kAtDriveRoot, tui::MessageKind::Information);
        return;
    }
    const std::string left = directory_.substr(directory_.rfind('\\') + 1);
    os::ChangeDirectory("..");
    // The position of the directory just left among the plain directories of the parent, in
    // the order of a directory search.
    int32_t position = 0;
    os::Search search;
    os::SearchRec entry;
    for (int e = os::FindFirst("*.*", os::kAttrDirectory, search, entry); e == 0;
         e = os::FindNext(search, entry)) {
        if (entry.attributes != os::kAttrDirectory || entry.name.empty() || entry.name[0] == '.')
            continue;
        if (entry.name == left) break;
        ++position;
    }
    runState.directoryFocus = position;
    readDirectory();
}

bool DirectoryWindow::handleEvent(tui::Event& event) {
    if (event.kind == tui::Event::Kind::CommandEvent) {
        bool handled = true;
        switch (event.command) {
        case cmDownDir: downDir(); break;
        case cmUpDir: upDir(); break;
        case cmFileMask: setFileMask(*this); break;
        case cmViewComment: viewComment(*this); break;
        case cmEditComment: editComment(*this); break;
        case cmPrintComment: printComment(*this); break;
        case cmPrintDirectory: printDirectory(*this); break;
        case cmCopyFiles: copyFiles(*this); break;
        case cmDeleteFiles: deleteFiles(*this); break;
        case cmViewFile: viewFile(*this); break;
        case cmEditFile: editFile(*this); break;
        default: handled = false;
        }
        if (handled) {
            event.clear();
            drawView();
            return true;
        }
    }
    return ListWindow::handleEvent(event);
}

}  // namespace zeb
