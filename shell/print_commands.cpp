// print_commands.cpp — printing the two listings and comments.
#include "shell/print_commands.h"

#include "engine/request_file.h"
#include "os/devices.h"
#include "shell/archive_rewrite.h"
#include "shell/archive_window.h"
#include "shell/command_texts.h"
#include "shell/comment_commands.h"
#include "shell/directory_window.h"
#include "shell/list_rows.h"
#include "shell/listing.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/tui/message_box.h"
#include "support/fatal_exit.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

// Builds printouts as one CR LF text each and sends them to the printer. The two listing commands
// ask for the printer, pass the window's own rows to a printout function and then repair the
// window, because building the text changes those rows. PrintComment works through a temporary
// file instead: a reader function fills the file at CommentFilePath(), the text is loaded from it,
// and the file is erased before the result of the printing is looked at.
constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kOffsetColumns = 10;  // the blank and the entry offset at the row's end

void Line(std::string& text, std::string_view line) {
    text += line;
    text += kLineEnd;
}

std::string Heading(std::string_view title, std::string_view subject) {
    std::string text;
    Line(text, "");
    Line(text, title);
    Line(text, subject);
    Line(text, "");
    return text;
}

bool PrinterReady(std::string_view question) {
    return tui::IsYes(tui::MessageBox(question, tui::MessageKind::Confirmation));
}

}  // namespace

std::string DirectoryPrintout(std::string_view directory, std::vector<std::string>& rows) {
    std::string text =
        Heading(kListingTitle, std::string(kContentsOfDirectory) + std::string(directory));
    Line(text, kDirectoryColumns);
    for (std::string& row : rows) {
        // An empty row has no first character that may be overwritten, so it passes through and
        // prints as a blank line.
        if (!row.empty()) row[0] = ' ';
        Line(text, row);
    }
    return text;
}

std::string ArchivePrintout(std::string_view archiveName, std::vector<std::string>& rows,
                            const ArchiveTotals& totals) {
    std::string text =
        Heading(kListingTitle, std::string(kContentsOfArchive) + std::string(archiveName));
    Line(text, kArchiveColumns);
    for (std::string& row : rows) {
        if (!row.empty()) row[0] = ' ';
        // The entry offset at the end of a row is of use only to the program, so it is cut off: a
        // row of 70 characters prints its first 60. The size test keeps the unsigned subtraction
        // from wrapping; a row of 10 characters or fewer prints as a blank line.
        Line(text, std::string_view(row).substr(
                       0, row.size() > kOffsetColumns ? row.size() - kOffsetColumns : 0));
    }
    Line(text, "");
    Line(text, std::string(kTotalText) + RightAligned(totals.entryCount, 5) +
                   std::string(kFilesSizeText) + RightAligned(totals.totalOriginal, 9) +
                   std::string(kCompressedText) + RightAligned(totals.totalCompressed, 9) +
                   std::string(kRatioText) + totals.RatioText());
    return text;
}

void PrintDirectory(DirectoryWindow& window) {
    if (!PrinterReady(kPrinterReadyDirectory)) return;
    InfoWindow(kPrinting);
    // Printer errors of a listing are not reported.
    os::PrintText(DirectoryPrintout(window.Directory(), window.Rows()));
    os::EndPrintJob();
    window.CountMarks();  // the printout took the marks away
    window.DrawView();
}

void PrintArchive(ArchiveWindow& window) {
    if (!PrinterReady(kPrinterReadyArchive)) return;
    InfoWindow(kPrinting);
    os::PrintText(ArchivePrintout(runState.archiveName, window.Rows(), window.Totals()));
    os::EndPrintJob();
    // ArchivePrintout blanked the mark column of the window's rows, so the mark counts have to be
    // taken again before the view is drawn.
    window.CountMarks();
    window.DrawView();
}

void PrintComment(ListWindow& window) {
    const std::string* row = window.FocusedRow();
    if (row == nullptr) return;
    const bool directoryMode = window.kind() == ListKind::Directory;
    // The window's kind decides which cast is valid, so both must stay under the same condition. A
    // reader that returns false ends the command before anything is loaded or printed.
    if (directoryMode ? !readArchiveComment(static_cast<DirectoryWindow&>(window))
                      : !readEntryComment(static_cast<ArchiveWindow&>(window)))
        return;
    std::string comment;
    if (const int error = ReadWholeFile(CommentFilePath(), comment, 0xFFFFFFFF); error != 0)
        IoErrorExit(error);
    if (comment.empty()) {
        // The temporary file is no longer needed once its text is in memory, and this return skips
        // the erase further down. The same holds for the refusal below.
        os::Erase(CommentFilePath());
        tui::MessageBox(kNoComment, tui::MessageKind::Information);
        return;
    }
    if (!PrinterReady(kPrinterReadyComment)) {
        os::Erase(CommentFilePath());
        return;
    }
    InfoWindow(directoryMode ? kPrinting : kReadingEllipsis);
    const std::string subject = directoryMode
                                    ? std::string(kCommentOfArchive) + runState.archiveName
                                    : std::string(kCommentOfFile) + rowFileName(*row) +
                                          std::string(kInArchive) + runState.archiveName;
    std::string text = Heading(kCommentTitle, subject);
    text += comment;  // its own line ends make the lines
    int error = os::PrintText(text);
    // The job is ended only after the text went out without error, so an error from PrintText is
    // not overwritten by a later result.
    if (error == 0) error = os::EndPrintJob();
    // Erasing comes before the error check so that a failed printout does not leave the temporary
    // file behind.
    os::Erase(CommentFilePath());
    if (error != 0) IoErrorExit(error);
    window.DrawView();
}

}  // namespace zeb
