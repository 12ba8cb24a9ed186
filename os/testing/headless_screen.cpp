// headless_screen.cpp — the in-memory screen for tests, with queued keys.
#include <memory>

#include "os/headless_backend.h"
#include "os/screen_model.h"
#include "os/testing/testing.h"

namespace zeb::os::testing {
namespace {

// The backend the current HeadlessScreen installed, and the one it replaced.
HeadlessBackend* active = nullptr;
// One slot for the whole process, so only one HeadlessScreen may be alive at a time.
std::unique_ptr<ScreenBackend> previous;

// Row comes first in this class, but GetCell takes the column first.
Cell CellAt(int row, int column) { return GetCell(column, row); }

}  // namespace

HeadlessScreen::HeadlessScreen() {
    auto backend = std::make_unique<HeadlessBackend>(-1, std::string{});
    // Taken before the move, which leaves `backend` empty.
    active = backend.get();
    previous = ExchangeScreenBackend(std::move(backend));
    ResetScreenModel();
    ResetKeyboardState();
}

HeadlessScreen::~HeadlessScreen() {
    // Cleared so that no pointer to the removed backend remains.
    active = nullptr;
    ExchangeScreenBackend(std::move(previous));
    ResetKeyboardState();
}

void HeadlessScreen::QueueKeys(std::string_view bytes) {
    if (active != nullptr) active->Queue(bytes);
}

std::string HeadlessScreen::Text(int row, int c1, int c2) const {
    std::string text;
    // Columns count from 1 and are clamped: Text(1, 0, 5) reads columns 1 to 5. A reversed range
    // gives empty text.
    if (c1 < 1) c1 = 1;
    if (c2 > kScreenColumns) c2 = kScreenColumns;
    for (int column = c1; column <= c2; ++column) AppendCellUtf8(text, CellAt(row, column).ch);
    return text;
}

int HeadlessScreen::Foreground(int row, int column) const {
    // The attribute packs all three properties: 0x1E is foreground 14 on background 1, not
    // blinking; 0x8F is foreground 15 on background 0, blinking.
    return CellAt(row, column).attr & 0x0F;
}
int HeadlessScreen::Background(int row, int column) const {
    return (CellAt(row, column).attr >> 4) & 0x07;
}
bool HeadlessScreen::Blinking(int row, int column) const {
    return (CellAt(row, column).attr & 0x80) != 0;
}

std::string HeadlessScreen::Dump() const {
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) {
        text += ScreenRowText(row);
        text += '\n';
    }
    return text;
}

}  // namespace zeb::os::testing
