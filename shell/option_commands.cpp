// option_commands.cpp — the Options menu: the dialogs, the restart for a new column layout,
// and saving the settings to zeb.cnf.
#include "shell/option_commands.h"

#include <memory>
#include <vector>

#include "engine/request_file.h"
#include "shell/archive_commands.h"
#include "shell/archive_window.h"
#include "shell/command_texts.h"
#include "shell/directory_window.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/shell_ending.h"
#include "shell/shell_texts.h"
#include "shell/tui/dialog.h"
#include "shell/tui/message_box.h"
#include "support/fatal_exit.h"

namespace zeb {
namespace {

// Carries out the Options commands on the shared runState. The preferences, sort and mask dialogs
// start from copies of its values, and only cmOK writes these back, so Cancel changes nothing. A
// new sort order or mask then rereads a list, while a new column layout ends the shell with a
// reset request. SaveSettings writes the state out as text records.
constexpr int kFileMaskLength = 20;

// N is deduced from the table, so a cluster gets as many items as its table has texts.
template <size_t N>
std::vector<std::string> Items(const std::string_view (&items)[N]) {
    return std::vector<std::string>(std::begin(items), std::end(items));
}

// The cluster goes in before its label, which needs the pointer to it. The dialog owns both; the
// returned pointer is only borrowed.
template <class Cluster, size_t N>
Cluster* InsertCluster(tui::Dialog& dialog, tui::Rect labelBounds, std::string_view label,
                       tui::Rect bounds, const std::string_view (&items)[N]) {
    auto* cluster = dialog.insert(std::make_unique<Cluster>(bounds, Items(items)));
    dialog.insert(std::make_unique<tui::Label>(labelBounds, std::string(label), cluster));
    return cluster;
}

// The columns fit dialogs 60 wide. The one in SetFileMask is 40 wide and places its own buttons.
void InsertButtons(tui::Dialog& dialog, int row) {
    dialog.insert(std::make_unique<tui::Button>(tui::Rect{15, row, 25, row + 2},
                                                std::string(kOkButton), tui::cmOK, true));
    dialog.insert(std::make_unique<tui::Button>(tui::Rect{30, row, 40, row + 2},
                                                std::string(kCancelButton), tui::cmCancel));
}

// A mask that holds a drive or a directory would list files of another directory under the
// names of this one.
bool ValidFileMask(std::string_view mask) {
    // Only these three characters matter: "*.txt" and an empty mask pass, "sub\*.*" and "c:*.*" do
    // not.
    return mask.find_first_of("\\:/") == std::string_view::npos;
}

}  // namespace

void preferences() {
    auto dialog =
        std::make_unique<tui::Dialog>(tui::Rect{10, 4, 70, 20}, std::string(kPreferencesTitle));
    InsertCluster<tui::RadioButtons>(*dialog, {2, 2, 22, 3}, kMethodLabel, {3, 3, 30, 8},
                                     kMethodItems);
    InsertCluster<tui::CheckBoxes>(*dialog, {2, 9, 22, 10}, kProcessingLabel, {3, 10, 32, 12},
                                   kProcessingItems);
    InsertCluster<tui::CheckBoxes>(*dialog, {32, 2, 53, 3}, kTypesLabel, {33, 3, 52, 4},
                                   kTypesItems);
    InsertCluster<tui::CheckBoxes>(*dialog, {32, 5, 52, 6}, kColumnsLabel, {33, 6, 55, 8},
                                   kColumnsItems);
    InsertButtons(*dialog, 13);
    // The radio buttons stand for 0 to 4; a stored method outside that range opens the dialog on
    // 3.
    uint16_t method =
        static_cast<uint16_t>(runState.method >= 0 && runState.method <= 4 ? runState.method : 3);
    // Check boxes travel as one bit per item, the first item in bit 0: delete off and query on
    // give 2.
    uint16_t processing = static_cast<uint16_t>((runState.deleteAfterArchiving ? 1 : 0) |
                                                (runState.queryOnOverwrite ? 2 : 0));
    uint16_t types = static_cast<uint16_t>(runState.showHiddenSystem & 1);
    uint16_t columns = static_cast<uint16_t>(runState.twoColumns & 3);
    // The values stand in the order in which their clusters were inserted; change both together.
    if (tui::ExecuteDialog(std::move(dialog), method, processing, types, columns) != tui::cmOK)
        return;
    runState.method = method <= 4 ? method : 3;
    runState.deleteAfterArchiving = (processing & 1) != 0;
    runState.queryOnOverwrite = (processing & 2) != 0;
    runState.showHiddenSystem = types & 1;
    // Derived from the line above, so the two must be set together.
    runState.fileAttributes = FileAttributesFor(runState.showHiddenSystem);
    // The old layout is kept for the comparison below. All settings are stored before the request
    // is made, because the request carries them to the next shell.
    const uint16_t previous = runState.twoColumns;
    runState.twoColumns = columns & 3;
    // The windows are built with their columns: a new layout needs a new shell.
    if (runState.twoColumns != previous) EndShellWithRequest(kRequestReset);
}

void SortOrder() {
    auto dialog = std::make_unique<tui::Dialog>(tui::Rect{10, 5, 70, 19}, std::string(kSortTitle));
    InsertCluster<tui::RadioButtons>(*dialog, {2, 2, 13, 3}, kSortedByLabel, {3, 3, 25, 10},
                                     kSortItems);
    InsertCluster<tui::RadioButtons>(*dialog, {30, 2, 46, 3}, kSortMethodLabel, {31, 3, 48, 5},
                                     kSortMethodItems);
    InsertButtons(*dialog, 11);
    // Keys run from 0 to 6, anything else falls back to 0, and any nonzero direction counts as
    // descending.
    uint16_t key = runState.sortKey <= 6 ? runState.sortKey : 0;
    uint16_t descending = runState.sortDescending != 0 ? 1 : 0;
    if (tui::ExecuteDialog(std::move(dialog), key, descending) != tui::cmOK) return;
    runState.sortKey = key <= 6 ? key : 0;
    runState.sortDescending = descending != 0 ? 1 : 0;
    ShellApp& app = *shellApp();
    // With an archive window open its list is rebuilt, otherwise that of the directory. The
    // focused row is noted first, while the old list still stands.
    if (ArchiveWindow* window = app.archiveWindow()) {
        runState.archiveFocus = window->List().FocusedRow();
        window->listArchive();
    } else {
        runState.directoryFocus = app.directoryWindow().List().FocusedRow();
        app.directoryWindow().readDirectory();
    }
    app.Redraw();
}

// Redraws after every call, also when the password stayed as it was.
void SetPassword() {
    askPassword();
    shellApp()->directoryWindow().DrawView();  // its frame says whether a password is set
}

void SetFileMask(DirectoryWindow& window) {
    auto dialog =
        std::make_unique<tui::Dialog>(tui::Rect{20, 8, 60, 16}, std::string(kFileMaskTitle));
    auto* line =
        dialog->insert(std::make_unique<tui::InputLine>(tui::Rect{3, 3, 17, 4}, kFileMaskLength));
    dialog->insert(
        std::make_unique<tui::Label>(tui::Rect{2, 2, 12, 3}, std::string(kFileMaskLabel), line));
    dialog->insert(std::make_unique<tui::Button>(tui::Rect{5, 5, 15, 7}, std::string(kOkButton),
                                                 tui::cmOK, true));
    dialog->insert(std::make_unique<tui::Button>(tui::Rect{20, 5, 30, 7},
                                                 std::string(kCancelButton), tui::cmCancel));
    // The field takes at most 20 characters, so a longer mask is cut to fit.
    std::string input =
        runState.fileMask.substr(0, std::min<size_t>(runState.fileMask.size(), kFileMaskLength));
    if (tui::ExecuteDialog(std::move(dialog), input) != tui::cmOK) return;
    // A leading blank resets the mask whatever follows it: " *.doc" gives "*.*". It is tested
    // before the validity check, so " c:*.*" resets too and is not refused. An empty input is
    // neither case and is stored as an empty mask.
    if (!input.empty() && input[0] == ' ') {
        runState.fileMask = "*.*";
    } else if (!ValidFileMask(input)) {
        tui::MessageBox(kBadFileMask, tui::MessageKind::Error);
        // The old mask and the list stay as they were.
        return;
    } else {
        runState.fileMask = input;
    }
    // The focus is taken before the reread replaces the rows; the redraw brings the new mask onto
    // the window's frame.
    runState.directoryFocus = window.List().FocusedRow();
    window.readDirectory();
    window.DrawView();
}

void SaveSettings() {
    os::File file;
    // The two parts are simply joined, so programDirectory has to end with its separator.
    const std::string path = runState.programDirectory + std::string(kSettingsFileName);
    if (const int error = os::Create(file, path); error != 0) IoErrorExit(error);
    for (const std::string& record : SettingsRecords(runState)) {
        if (const int error = WriteTextRecord(file, record); error != 0) IoErrorExit(error);
    }
    // Closing is checked like the writes, since a failed write may be reported only here.
    if (const int error = os::Close(file); error != 0) IoErrorExit(error);
}

}  // namespace zeb
