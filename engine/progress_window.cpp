// progress_window.cpp — drawing and updating the progress layout.
#include "engine/progress_window.h"

#include <array>

#include "engine/engine_texts.h"
#include "os/keyboard.h"
#include "os/screen.h"
#include "support/request_protocol.h"

namespace zeb {
namespace {

// Foreground in bits 0-3, background in bits 4-6; bit 7 stays clear. Foreground 15 on background 1
// gives 0x1F.
constexpr uint8_t Attr(int foreground, int background) {
    return static_cast<uint8_t>((foreground & 15) | ((background & 7) << 4));
}
constexpr uint8_t kFrameAttr = Attr(os::kWhite, os::kBlue);
constexpr uint8_t kPanelAttr = Attr(os::kWhite, os::kCyan);
constexpr uint8_t kBarAttr = Attr(os::kYellow, os::kCyan);
constexpr uint8_t kLineAttr = Attr(os::kBlack, os::kLightGray);

// Code page 437 line and block characters.
constexpr char kDoubleTopLeft = '\xC9', kDoubleHorizontal = '\xCD', kDoubleTopRight = '\xBB';
constexpr char kDoubleBottomLeft = '\xC8', kDoubleBottomRight = '\xBC', kDoubleVertical = '\xBA';
constexpr char kSingleTopLeft = '\xDA', kSingleHorizontal = '\xC4', kSingleTopRight = '\xBF';
constexpr char kSingleBottomLeft = '\xC0', kSingleBottomRight = '\xD9';
constexpr char kFullBlock = '\xDB', kSquare = '\xFE', kBulletDot = '\xF9';

std::string Line(char left, char middle, size_t count, char right) {
    return left + std::string(count, middle) + right;
}

// Both ends are inclusive, so FillRows(19, 22, 2, 79, ...) covers four rows of 78 cells.
void FillRows(int top, int bottom, int left, int right, uint8_t attr) {
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            os::PutCell(column, row, os::Cell{' ', attr});
}

void Box(int left, int right, uint8_t attr) {  // rows 19-22 of the panel
    // The corners take one cell each: Box(2, 18) has 15 cells between them, Box(62, 79) has 16.
    const size_t inner = static_cast<size_t>(right - left - 1);
    os::PutText(left, 19, Line(kSingleTopLeft, kSingleHorizontal, inner, kSingleTopRight), attr);
    os::PutText(left, 22, Line(kSingleBottomLeft, kSingleHorizontal, inner, kSingleBottomRight),
                attr);
    // Only the border is written. The inside keeps the panel fill, and a label on the top line has
    // to be written after the box.
    for (int row = 20; row <= 21; ++row) {
        os::PutText(left, row, std::string(1, kDoubleVertical), attr);
        os::PutText(right, row, std::string(1, kDoubleVertical), attr);
    }
}

std::string Track() {
    std::string track(kBarCells, kBulletDot);
    // Squares land on cells 0, 10, 20, 30 and 40, under the quarter marks of the scale; this needs
    // a bar of 41 cells.
    for (size_t i = 0; i < track.size(); i += 10) track[i] = kSquare;
    return track;
}

bool ShowsMethod(std::string_view command) {
    return !command.starts_with(kRequestTest) && !command.starts_with(kRequestExtractingPrefix);
}

}  // namespace

std::string_view MethodText(int method) {
    // The range is checked on the signed value, before the cast would turn a negative method into
    // a huge index.
    if (method < 0 || method >= static_cast<int>(kMethodTexts.size())) return {};
    return kMethodTexts[static_cast<size_t>(method)];
}

int BarCells(int32_t bytesDone, int32_t selectedBytes) {
    // Also keeps the division below from seeing a zero total.
    if (selectedBytes <= 0) return kBarCells;
    // The product wraps as a signed 32-bit number would.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(bytesDone) * 41u);
    // 999 of 1000 bytes gives 40959 / 1000 = 40.959, cut to 40 cells: the last cell waits for the
    // full total. A product that wrapped below zero ends as 0 cells.
    const double share = static_cast<double>(product) / static_cast<double>(selectedBytes);
    if (share <= 0) return 0;
    if (share >= kBarCells) return kBarCells;
    return static_cast<int>(share);
}

void ProgressWindow::Draw() {
    // Painted from the outside in, each fill covering part of the one before. Row 25 keeps this
    // first fill, rows 1 and 24 the second; the frame and the panel then go on top, so the order
    // matters.
    FillRows(1, 25, 1, 80, Attr(os::kLightGray, os::kBlack));
    FillRows(1, 24, 1, 80, Attr(os::kBlack, os::kLightGray));
    os::PutText(1, 1, kTitleLine, kLineAttr);

    FillRows(2, 23, 1, 80, kFrameAttr);
    os::PutText(1, 2, Line(kDoubleTopLeft, kDoubleHorizontal, 78, kDoubleTopRight), kFrameAttr);
    os::PutText(1, 23, Line(kDoubleBottomLeft, kDoubleHorizontal, 78, kDoubleBottomRight),
                kFrameAttr);
    for (int row = 3; row <= 22; ++row) {
        os::PutText(1, row, std::string(1, kDoubleVertical), kFrameAttr);
        os::PutText(80, row, std::string(1, kDoubleVertical), kFrameAttr);
    }

    FillRows(19, 22, 2, 79, kPanelAttr);
    Box(2, 18, kPanelAttr);
    os::PutText(5, 19, kSelectedLabel, kPanelAttr);
    os::PutText(3, 20, std::string(kSelectedFilesLabel) + std::to_string(selectedFiles),
                kPanelAttr);
    os::PutText(3, 21, std::string(kBytesLabel) + std::to_string(selectedBytes), kPanelAttr);

    Box(62, 79, kPanelAttr);
    os::PutText(65, 19, kProgressLabel, kPanelAttr);
    // The counters are printed as they stand, not reset, so a second Draw shows the current
    // numbers.
    os::PutText(63, 20, std::string(kFileCountLabel) + std::to_string(filesDone), kPanelAttr);
    os::PutText(63, 21, std::string(kBytesLabel) + std::to_string(bytesDone), kPanelAttr);

    os::PutText(kBarColumn, 20, kScale, kPanelAttr);
    // Draw puts down only the empty track, whatever bytesDone is; the filled cells come with the
    // next ShowBar or ShowFullBar.
    os::PutText(kBarColumn, kBarRow, Track(), kPanelAttr);

    os::PutText(1, 24, kEscHelp, kLineAttr);
    if (ShowsMethod(command)) {
        const std::string_view text = MethodText(method);
        // Right-aligned to end in column 79: a text of 21 characters starts at column 59, and
        // column 80 stays blank.
        os::PutText(80 - static_cast<int>(text.size()), 24, text, kLineAttr);
    }

    // RestoreWorkingWindow is public and can be called without BeginUpdate, so the saved position
    // has to match the cursor set below.
    cursorColumn_ = 1;
    cursorRow_ = 1;
    os::Window(kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
    os::TextColor(os::kWhite);
    os::TextBackground(os::kBlue);
    os::GotoXY(1, 1);
}

void ProgressWindow::WriteTitle(int column, std::string_view title) {
    // Row 2 lies above the working window, so the whole screen is selected for the write and the
    // window put back afterwards.
    BeginUpdate();
    os::PutText(column, 2, title, kFrameAttr);
    RestoreWorkingWindow();
}

void ProgressWindow::BeginUpdate() {
    // Read before the window changes, because the position counts from the current window's
    // corner. Pairs must not nest: a second BeginUpdate would save a whole-screen position over
    // the working one.
    cursorColumn_ = os::WhereX();
    cursorRow_ = os::WhereY();
    os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    os::TextColor(os::kWhite);
    os::TextBackground(os::kCyan);
}

void ProgressWindow::RestoreWorkingWindow() {
    os::Window(kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
    os::TextColor(os::kWhite);
    os::TextBackground(os::kBlue);
    // Comes after Window, since the saved column and row are relative to the working window.
    os::GotoXY(cursorColumn_, cursorRow_);
}

void ProgressWindow::ShowFilesDone() {
    BeginUpdate();
    os::PutText(kFilesDoneColumn, kFilesDoneRow, std::to_string(filesDone), kPanelAttr);
    RestoreWorkingWindow();
}

void ProgressWindow::ShowBytesDone() {
    BeginUpdate();
    os::PutText(kBytesDoneColumn, kBytesDoneRow, std::to_string(bytesDone), kPanelAttr);
    RestoreWorkingWindow();
}

void ProgressWindow::ShowBar() {
    BeginUpdate();
    const int cells = BarCells(bytesDone, selectedBytes);
    // Paints from the left and erases nothing, so the bar can grow but not shrink until Draw lays
    // a new track. With 0 cells the track is left as it is.
    os::PutText(kBarColumn, kBarRow, std::string(static_cast<size_t>(cells), kFullBlock), kBarAttr);
    RestoreWorkingWindow();
}

void ProgressWindow::ShowFullBar() {
    BeginUpdate();
    os::PutText(kBarColumn, kBarRow, std::string(kBarCells, kFullBlock), kBarAttr);
    RestoreWorkingWindow();
}

void ProgressWindow::CountFile(uint32_t size) {
    filesDone += 1;
    // Added as unsigned, so a sum past the 32-bit signed range wraps instead of being undefined
    // overflow.
    bytesDone = static_cast<int32_t>(static_cast<uint32_t>(bytesDone) + size);
    ShowBytesDone();
    ShowBar();
}

// Adds bytes only; the file itself is counted by EntryDone. An entry reported through these two
// must not go through CountFile as well, or it counts twice.
void ProgressWindow::BlockDone(uint32_t rawBytes) {
    bytesDone = static_cast<int32_t>(static_cast<uint32_t>(bytesDone) + rawBytes);
    ShowBytesDone();
    ShowBar();
}

void ProgressWindow::EntryDone() {
    filesDone += 1;
    ShowFilesDone();
}

bool ProgressWindow::EscPressed() {
    // Returns at once when no key waits, so it can be polled during work. A waiting key other than
    // Esc is taken and dropped.
    if (!os::KeyPressed()) return false;
    const char code = os::ReadKey();
    // An extended key arrives as 0 and a second code. The second is read here, or the next call
    // would take it for a key of its own.
    if (code == 0) os::ReadKey();
    return code == 27;
}

void ProgressWindow::NewLine() { os::WriteLn(); }

// Written at the working window's cursor in its current colours, unlike the PutText calls, which
// name their own place and attribute.
void ProgressWindow::WriteText(std::string_view cp437) { os::Write(cp437); }

// The column counts from the working window's left edge: 40 is screen column 41.
void ProgressWindow::MoveToColumn(int column) { os::GotoXY(column, os::WhereY()); }

}  // namespace zeb
