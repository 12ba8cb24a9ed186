// dialog.cpp — dialogs, labels, input lines, clusters, buttons, histories.
#include "shell/tui/dialog.h"

#include <algorithm>
#include <map>

#include "os/dos.h"
#include "shell/tui/list_box.h"

namespace zeb::tui {

namespace {

// Alt plus the hot letter matches in either mode. The bare letter counts only with postProcess
// set, since otherwise a letter meant for an input line would trigger another control. A text
// without a hot letter yields 0 and is rejected before any key is compared.
bool HotKeyMatches(const Event& event, std::string_view text, bool postProcess) {
    if (event.kind != Event::Kind::Key) return false;
    const char hot = HotLetter(text);
    if (hot == 0) return false;
    if (AltLetter(event.key) == hot) return true;
    const uint8_t c = TypedChar(event.key);
    return postProcess && c != 0 && os::DosUpper(static_cast<char>(c)) == hot;
}

// Cursor and editing keys arrive with character code 0, or 0xE0 from the separate keys of an
// enhanced keyboard. Testing the code as well as the scan keeps out keypad keys that produce a
// digit.
bool IsPlainKey(const os::PcKey& k, uint8_t scan) {
    return (k.code == 0 || k.code == 0xE0) && NormalizedScan(k) == scan;
}

}  // namespace

// ---- Dialog ----

Dialog::Dialog(Rect bounds, std::string caption) : Window(bounds, std::move(caption)) {
    windowScheme = Scheme::Gray;
    frameFlags = kFrameMovable | kFrameClosable;
}

// Takes the first default button, in child order, that is neither disabled itself nor tied to a
// disabled command. A false result tells HandleEvent that Enter is still unused.
bool Dialog::PressDefault() {
    for (const auto& child : Children()) {
        auto* b = dynamic_cast<Button*>(child.get());
        if (b != nullptr && b->isDefault && !b->disabled && CommandEnabled(b->command)) {
            b->Press();
            return true;
        }
    }
    return false;
}

bool Dialog::HandleEvent(Event& event) {
    Application* app = application();
    if (event.kind == Event::Kind::Key) {
        const os::PcKey& k = event.key;
        if (k.scan == kScanTab && (k.shift & (os::kAlt | os::kCtrl)) == 0) {
            // The BIOS reports Shift+Tab with character code 0, while a plain Tab has code 9.
            // Either the code or the shift state is enough to go backwards.
            const bool back = k.code == 0 || (k.shift & (os::kShiftLeft | os::kShiftRight));
            FocusNext(!back);
            return true;
        }
        if (event.IsKey(kKeyEsc)) {
            // Esc only posts the command. The run ends when cmCancel comes back through the
            // command branch below, the same way a Cancel button ends it.
            if (app != nullptr) app->PostCommand(cmCancel);
            return true;
        }
        if (event.IsKey(kKeyEnter)) {
            if (PressDefault()) return true;
        }
        // The child pointers are copied first, so the loop does not walk the dialog's own child
        // list while a hot key handler runs. Passing true lets a bare letter work here. The first
        // control that accepts the key ends the search.
        std::vector<View*> kids;
        for (const auto& c : Children()) kids.push_back(c.get());
        for (View* v : kids)
            if (v->visible && !v->disabled && v->HandleHotKey(event, true)) return true;
        return false;
    }
    if (event.kind == Event::Kind::CommandEvent) {
        switch (event.command) {
            case cmOK:
            case cmCancel:
            case cmYes:
            case cmNo:
                // Only the dialog that is currently modal may end the run. In any other state the
                // command is reported as unhandled.
                if (app != nullptr && app->ModalView() == this) {
                    app->EndModal(event.command);
                    return true;
                }
                return false;
            case cmClose:
                if (app != nullptr && app->ModalView() == this) {
                    // Closing the frame of a modal dialog counts as cancelling, so ExecuteDialog
                    // leaves the caller's fields unchanged.
                    app->EndModal(cmCancel);
                    return true;
                }
                return Window::HandleEvent(event);
            case cmDefault:
                return PressDefault();
            default:
                return false;
        }
    }
    return Window::HandleEvent(event);
}

// Controls without data are skipped, so a value's index is its place among the data controls and
// not among all children. SetDataValues and GetData depend on the same order; inserting a data
// control in the middle shifts the fields after it.
std::vector<FieldValue> Dialog::DataValues() const {
    std::vector<FieldValue> out;
    for (const auto& c : Children())
        if (c->HasData()) out.push_back(c->GetData());
    return out;
}

// The index advances only for controls that hold data. With too few values the remaining controls
// keep what they had, and surplus values are ignored.
void Dialog::SetDataValues(const std::vector<FieldValue>& values) {
    size_t i = 0;
    for (const auto& c : Children()) {
        if (!c->HasData()) continue;
        if (i >= values.size()) break;
        c->SetData(values[i++]);
    }
}

// A missing value or one of the other type leaves the field as it was. GetData therefore never
// writes a converted or default value, here or in the string overload.
void Dialog::ReadField(const std::vector<FieldValue>& values, size_t i, uint16_t& field) {
    if (i < values.size())
        if (const auto* v = std::get_if<uint16_t>(&values[i])) field = *v;
}

void Dialog::ReadField(const std::vector<FieldValue>& values, size_t i, std::string& field) {
    if (i < values.size())
        if (const auto* v = std::get_if<std::string>(&values[i])) field = *v;
}

// ---- Label ----

Label::Label(Rect bounds, std::string labelText, View* linked)
    : View(bounds), text(std::move(labelText)), link(linked) {}

void Label::Draw(Canvas& canvas) {
    // The highlight is derived from the link's focus at each drawing; the label keeps no state of
    // its own for it.
    const bool lit = link != nullptr && link->IsFocused();
    const uint8_t attr = Colour(lit ? Role::LabelSelected : Role::LabelNormal);
    canvas.fill(0, 0, Width(), Height(), ' ', Colour(Role::LabelNormal));
    canvas.HotText(1, 0, text, attr, Colour(Role::LabelShortcut), Width() - 1);
}

// Without a linked control the click stays unhandled.
bool Label::HandleEvent(Event& event) {
    if (event.kind == Event::Kind::MouseDown && link != nullptr) {
        link->select();
        return true;
    }
    return false;
}

bool Label::HandleHotKey(const Event& event, bool postProcess) {
    if (link == nullptr || !HotKeyMatches(event, text, postProcess)) return false;
    link->select();
    return true;
}

// ---- InputLine ----

InputLine::InputLine(Rect bounds, int maxLength, char mask)
    : View(bounds), maxLength_(std::max(0, maxLength)), mask_(mask) {
    // Selectable makes the line a stop for the focus. A negative maximum was already raised to 0
    // above, so the length comparisons and the resize in SetText never see a negative limit.
    options = kOptionSelectable;
}

void InputLine::SetText(std::string text) {
    if (static_cast<int>(text.size()) > maxLength_) text.resize(maxLength_);
    text_ = std::move(text);
    cursor_ = static_cast<int>(text_.size());
    first_ = 0;
    selectAll_ = false;
    AdjustFirst();
}

// A value of another type is ignored. SetText leaves the cursor at the end, so ShowStart must
// follow it to bring the beginning back into view. The selection is set here only when the line
// already has the focus; otherwise FocusChanged sets it later.
void InputLine::SetData(const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        SetText(*s);
        ShowStart();
        if (IsFocused()) selectAll_ = !text_.empty();
    }
}

void InputLine::ShowStart() {
    // A text that fills the line exactly keeps the cursor behind it, on the arrow cell, which
    // stays blank as nothing follows.
    const int size = static_cast<int>(text_.size());
    first_ = 0;
    // AdjustFirst is deliberately not called. At width 14 a text of 12 characters has its cursor
    // at 12, in cell 13, and AdjustFirst would scroll it by one. With 13 characters the cursor
    // goes to 0 instead.
    cursor_ = size <= std::max(1, Width() - 2) ? size : 0;
}

// Restores first_ <= cursor_ < first_ + room after each change of cursor or text. Two cells are
// reserved for the arrows, and room is at least 1 even in a very narrow line.
void InputLine::AdjustFirst() {
    const int room = std::max(1, Width() - 2);
    if (cursor_ < first_) first_ = cursor_;
    if (cursor_ - first_ >= room) first_ = cursor_ - room + 1;
    if (first_ < 0) first_ = 0;
}

// Losing the focus drops the selection but keeps cursor and scroll position. Gaining it selects a
// non-empty text and goes back to the start.
void InputLine::FocusChanged(bool focused) {
    selectAll_ = focused && !text_.empty();
    if (focused) ShowStart();
}

void InputLine::Draw(Canvas& canvas) {
    const bool active = IsFocused();
    const uint8_t normal = Colour(Role::InputNormal);
    const uint8_t attr = active && selectAll_ ? Colour(Role::InputSelected) : normal;
    canvas.fill(0, 0, Width(), 1, ' ', normal);
    const int room = Width() - 2;
    for (int i = 0; i < room; ++i) {
        const int index = first_ + i;
        if (index >= static_cast<int>(text_.size())) break;
        // The mask replaces characters only on the screen; text_ and GetData keep the real ones.
        const uint8_t ch =
            mask_ != 0 ? static_cast<uint8_t>(mask_) : static_cast<uint8_t>(text_[index]);
        canvas.put(1 + i, 0, ch, attr);
    }
    const uint8_t arrows = Colour(Role::InputArrows);
    // Codes 17 and 16 are the left and right arrowheads of the PC character set. The right one
    // appears when more than room characters remain from first_ on, so a text that fits exactly
    // shows none.
    if (first_ > 0) canvas.put(0, 0, 17, arrows);
    if (static_cast<int>(text_.size()) - first_ > room) canvas.put(Width() - 1, 0, 16, arrows);
}

std::optional<Point> InputLine::CursorPosition() const { return Point{1 + cursor_ - first_, 0}; }

// The maximum stops only a growing text. In overwrite mode a full line can still be changed
// inside, while at its end a character is appended as in insert mode. A refused character leaves
// the cursor where it was.
void InputLine::InsertChar(uint8_t ch) {
    const int n = static_cast<int>(text_.size());
    if (insertMode_ || cursor_ >= n) {
        if (n >= maxLength_) return;
        text_.insert(text_.begin() + cursor_, static_cast<char>(ch));
    } else {
        text_[cursor_] = static_cast<char>(ch);
    }
    ++cursor_;
}

bool InputLine::HandleEvent(Event& event) {
    if (event.kind == Event::Kind::MouseDown) {
        const Point p = ToLocal(event.mouse.x, event.mouse.y);
        // Text starts in cell 1, hence the - 1. A click on the left arrow cell gives first_ - 1,
        // so with first_ at 5 the cursor goes to 4 and AdjustFirst scrolls one back. A click
        // beyond the text lands at its end.
        cursor_ = std::clamp(first_ + p.x - 1, 0, static_cast<int>(text_.size()));
        selectAll_ = false;
        AdjustFirst();
        return true;
    }
    if (event.kind != Event::Kind::Key) return false;
    const os::PcKey& k = event.key;
    const int n = static_cast<int>(text_.size());
    if (const uint8_t c = TypedChar(k); c != 0) {
        // The first typed character replaces a selected text. Clearing must come before
        // InsertChar, or a full line would refuse the character.
        if (selectAll_) {
            text_.clear();
            cursor_ = 0;
            first_ = 0;
            selectAll_ = false;
        }
        InsertChar(c);
        AdjustFirst();
        return true;
    }
    if (k.code == 8 && (k.shift & os::kAlt) == 0) {  // Backspace
        // With everything selected Backspace empties the line; otherwise it removes the character
        // before the cursor, and does nothing at the start. The key counts as used in each case.
        if (selectAll_) {
            text_.clear();
            cursor_ = 0;
        } else if (cursor_ > 0) {
            text_.erase(text_.begin() + cursor_ - 1);
            --cursor_;
        }
        selectAll_ = false;
        AdjustFirst();
        return true;
    }
    // A key handled below ends the selection without deleting the text, except Del and Ctrl+Y. An
    // unhandled key must leave the selection alone and return false; Down is one, which
    // History::HandleHotKey waits for.
    bool used = true;
    if (IsPlainKey(k, kScanLeft)) {
        if (cursor_ > 0) --cursor_;
    } else if (IsPlainKey(k, kScanRight)) {
        if (cursor_ < n) ++cursor_;
    } else if (IsPlainKey(k, kScanHome)) {
        cursor_ = 0;
    } else if (IsPlainKey(k, kScanEnd)) {
        cursor_ = n;
    } else if (IsPlainKey(k, kScanDel) && (k.shift & (os::kShiftLeft | os::kShiftRight)) == 0) {
        if (selectAll_) {
            text_.clear();
            cursor_ = 0;
        } else if (cursor_ < n) {
            text_.erase(text_.begin() + cursor_);
        }
    } else if (IsPlainKey(k, kScanIns) && (k.shift & (os::kShiftLeft | os::kShiftRight)) == 0) {
        insertMode_ = !insertMode_;
    } else if (k.code == 25) {  // Ctrl+Y clears the line
        text_.clear();
        cursor_ = 0;
    } else {
        used = false;
    }
    if (used) {
        selectAll_ = false;
        AdjustFirst();
    }
    return used;
}

// ---- Cluster ----

Cluster::Cluster(Rect bounds, std::vector<std::string> items)
    : View(bounds), items_(std::move(items)) {
    options = kOptionSelectable;
}

void Cluster::SetData(const FieldValue& v) {
    if (const auto* n = std::get_if<uint16_t>(&v)) {
        value = *n;
        // In radio buttons the focused item follows the chosen one, so the arrows start from it.
        // An index beyond the items is stored but does not move the focus. Check boxes keep their
        // focused item, as the value is a bit set there.
        if (IsRadio() && *n < items_.size()) sel_ = *n;
    }
}

void Cluster::SetFocusedItem(int item) {
    if (item >= 0 && item < static_cast<int>(items_.size())) sel_ = item;
}

// The widest text of the column plus 6: five cells for the icon and one blank behind the text.
// Draw and ItemAt use the same width, so the highlighted bar and the clickable area agree.
int Cluster::ColumnWidth(int column) const {
    const int h = std::max(1, Height());
    int w = 0;
    for (int i = column * h; i < static_cast<int>(items_.size()) && i < (column + 1) * h; ++i)
        w = std::max(w, HotTextWidth(items_[i]) + 6);
    return w;
}

// Items fill a column from top to bottom before the next begins. At height 3, item 4 is in column
// 4 / 3 = 1 and row 4 % 3 = 1, with x being the width of column 0.
Point Cluster::ItemPosition(int item) const {
    const int h = std::max(1, Height());
    int x = 0;
    for (int c = 0; c < item / h; ++c) x += ColumnWidth(c);
    return {x, item % h};
}

// The full column width counts as the item, including blanks after a short text. Returns -1
// between or below the items.
int Cluster::ItemAt(Point local) const {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const Point p = ItemPosition(i);
        if (local.y == p.y && local.x >= p.x &&
            local.x < p.x + ColumnWidth(i / std::max(1, Height())))
            return i;
    }
    return -1;
}

void Cluster::Draw(Canvas& canvas) {
    const bool active = IsFocused();
    const uint8_t normal = Colour(Role::ClusterNormal);
    canvas.fill(0, 0, Width(), Height(), ' ', normal);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const Point p = ItemPosition(i);
        const uint8_t attr = active && i == sel_ ? Colour(Role::ClusterSelected) : normal;
        const int w = ColumnWidth(i / std::max(1, Height()));
        canvas.fill(p.x, p.y, w, 1, ' ', attr);
        canvas.Text(p.x, p.y, Icon(), attr);
        // The mark overwrites the blank between the brackets, cell 2 of the five-cell icon, so it
        // must be drawn after the icon. CursorPosition points to the same cell.
        if (Marked(i)) canvas.put(p.x + 2, p.y, static_cast<uint8_t>(MarkChar()), attr);
        canvas.HotText(p.x + 5, p.y, items_[i], attr, Colour(Role::ClusterShortcut));
    }
}

std::optional<Point> Cluster::CursorPosition() const {
    const Point p = ItemPosition(sel_);
    return Point{p.x + 2, p.y};
}

bool Cluster::HandleEvent(Event& event) {
    const int n = static_cast<int>(items_.size());
    const int h = std::max(1, Height());
    if (event.kind == Event::Kind::MouseDown) {
        const int i = ItemAt(ToLocal(event.mouse.x, event.mouse.y));
        if (i >= 0) {
            sel_ = i;
            Press(i);
        }
        return true;
    }
    // From here on n is at least 1, which the wrapping below and Press(sel_) need.
    if (event.kind != Event::Kind::Key || n == 0) return false;
    const os::PcKey& k = event.key;
    // Moving goes through MovedTo, which radio buttons override to take the item as their value.
    // Check boxes only move the focus.
    auto moveTo = [&](int i) {
        if (i < 0 || i >= n) return;
        sel_ = i;
        MovedTo(i);
    };
    if (k.code == ' ' && (k.shift & (os::kAlt | os::kCtrl)) == 0) {
        Press(sel_);
        return true;
    }
    if (IsPlainKey(k, kScanUp)) {
        moveTo(sel_ > 0 ? sel_ - 1 : n - 1);
        return true;
    }
    if (IsPlainKey(k, kScanDown)) {
        moveTo(sel_ + 1 < n ? sel_ + 1 : 0);
        return true;
    }
    if (IsPlainKey(k, kScanRight)) {
        // Right keeps the row and wraps to the first column when no item lies there. With 5 items
        // at height 3, item 1 goes to 4, 4 goes back to 1, and 2 stays, since 5 is past the end.
        if (n > h) moveTo(sel_ + h < n ? sel_ + h : sel_ % h);
        return n > h;
    }
    if (IsPlainKey(k, kScanLeft)) {
        // Left does not wrap; in the first column the item stays. With a single column both keys
        // are returned as unused.
        if (n > h) moveTo(sel_ - h >= 0 ? sel_ - h : sel_);
        return n > h;
    }
    // While the cluster has the focus a bare hot letter presses its item. Letters without a match
    // return false and can still reach other controls.
    if (const uint8_t c = TypedChar(k); c != 0) {
        const char letter = os::DosUpper(static_cast<char>(c));
        for (int i = 0; i < n; ++i) {
            if (HotLetter(items_[i]) == letter) {
                sel_ = i;
                Press(i);
                return true;
            }
        }
    }
    return false;
}

bool Cluster::HandleHotKey(const Event& event, bool postProcess) {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        if (HotKeyMatches(event, items_[i], postProcess)) {
            // The focus moves to the cluster before the item is pressed, so the arrows continue
            // from that item. Pressing toggles a check box or chooses a radio button.
            select();
            sel_ = i;
            Press(i);
            return true;
        }
    }
    return false;
}

// ---- Button ----

Button::Button(Rect bounds, std::string caption, Command pressed, bool byDefault)
    : View(bounds), title(std::move(caption)), command(pressed), isDefault(byDefault) {
    options = kOptionSelectable;
}

void Button::Draw(Canvas& canvas) {
    const bool on = CommandEnabled(command) && !disabled;
    // The order sets the priority: a button that cannot be pressed looks disabled even when
    // focused, and the focus colour hides the default colour.
    const Role role = !on           ? Role::ButtonDisabled
                      : IsFocused() ? Role::ButtonSelected
                      : isDefault   ? Role::ButtonDefault
                                    : Role::ButtonNormal;
    const uint8_t attr = Colour(role);
    const uint8_t hot = on ? Colour(Role::ButtonShortcut) : attr;
    const uint8_t shadow = Colour(Role::ButtonShadow);
    const int w = Width();
    canvas.fill(0, 0, w, Height(), ' ', Colour(Role::LabelNormal));
    canvas.fill(0, 0, w - 1, 1, ' ', attr);
    const int tw = HotTextWidth(title);
    // The face is one cell narrower than the button, as the last column belongs to the shadow. At
    // width 10, "Cancel" starts at (10 - 1 - 6) / 2 = 1.
    canvas.HotText(std::max(0, (w - 1 - tw) / 2), 0, title, attr, hot, w - 1);
    // The shadow uses the lower half block beside the face and upper half blocks below it. The
    // lower row starts one cell in, which makes the shadow look offset.
    canvas.put(w - 1, 0, 220, shadow);
    for (int x = 1; x < w; ++x) canvas.put(x, 1, 223, shadow);
}

// The command is posted rather than carried out here, so the button's handler can return before
// the dialog reacts to it. Whether the command is enabled is checked at the moment of pressing.
void Button::Press() {
    if (disabled || !CommandEnabled(command)) return;
    if (Application* app = application()) app->PostCommand(command, this);
}

bool Button::HandleEvent(Event& event) {
    if (event.kind == Event::Kind::MouseDown) {
        // Only the face row presses; a click on the shadow row is consumed without effect.
        if (ToLocal(event.mouse.x, event.mouse.y).y == 0) Press();
        return true;
    }
    if (event.kind == Event::Kind::Key &&
        ((event.key.code == ' ' && (event.key.shift & os::kAlt) == 0) || event.IsKey(kKeyEnter))) {
        Press();
        return true;
    }
    return false;
}

bool Button::HandleHotKey(const Event& event, bool postProcess) {
    if (!HotKeyMatches(event, title, postProcess)) return false;
    Press();
    return true;
}

// ---- History ----

namespace {

// Built on first use and kept until the program ends. Indexing with an unknown number creates an
// empty list, so callers need no check.
std::map<int, std::vector<std::string>>& Histories() {
    static std::map<int, std::vector<std::string>> h;
    return h;
}

constexpr size_t kHistoryLimit = 20;

// The pop-up list of a history: Enter, Space or a double click take the focused text.
class HistoryWindow : public Window {
  public:
    HistoryWindow(Rect bounds, const std::vector<std::string>& items) : Window(bounds, "") {
        frameFlags = kFrameClosable;
        options &= ~kOptionShadow;
        // The bar is made before the list because the list takes its pointer. It lies on the right
        // frame column between the corners, while the list fills the inside.
        auto* bar =
            insert(std::make_unique<ScrollBar>(Rect{Width() - 1, 1, Width(), Height() - 1}));
        list = insert(std::make_unique<ListBox>(Rect{1, 1, Width() - 1, Height() - 1}, 1, bar));
        std::vector<std::string> rows(items.rbegin(), items.rend());  // newest first
        list->SetRows(std::move(rows));
    }
    // Each way out ends the modal run started by History::open: cmOK takes the focused row,
    // cmCancel discards it. A click outside the window cancels like Esc. Other events go to the
    // window.
    bool HandleEvent(Event& event) override {
        Application* app = application();
        if (app == nullptr) return false;
        if ((event.kind == Event::Kind::Broadcast && event.command == cmListItemSelected) ||
            event.IsKey(kKeyEnter)) {
            app->EndModal(cmOK);
            return true;
        }
        if (event.IsKey(kKeyEsc) ||
            (event.kind == Event::Kind::CommandEvent && event.command == cmClose)) {
            app->EndModal(cmCancel);
            return true;
        }
        if (event.kind == Event::Kind::MouseDown &&
            !ContainsScreenPoint(event.mouse.x, event.mouse.y)) {
            app->EndModal(cmCancel);
            return true;
        }
        return Window::HandleEvent(event);
    }
    ListBox* list;
};

}  // namespace

void HistoryAdd(int historyId, std::string_view text) {
    if (text.empty()) return;
    auto& items = Histories()[historyId];
    // Removing an equal text before appending moves a repeated entry to the newest place: A, B, C
    // with A added again becomes B, C, A.
    items.erase(std::remove(items.begin(), items.end(), text), items.end());
    items.emplace_back(text);
    // One entry is added per call, so dropping the single oldest one is enough to keep the limit.
    if (items.size() > kHistoryLimit) items.erase(items.begin());
}

// Returns the stored list itself and not a copy. Later additions show through the reference, and
// HistoryClear ends its validity.
const std::vector<std::string>& HistoryItems(int historyId) { return Histories()[historyId]; }

void HistoryClear() { Histories().clear(); }

History::History(Rect bounds, InputLine* linked, int id)
    : View(bounds), link(linked), historyId(id) {}

void History::Draw(Canvas& canvas) {
    const uint8_t sides = Colour(Role::HistorySides);
    canvas.put(0, 0, 222, sides);
    canvas.put(1, 0, 25, Colour(Role::HistoryArrow));
    canvas.put(2, 0, 221, sides);
}

bool History::HandleEvent(Event& event) {
    if (event.kind == Event::Kind::MouseDown) {
        open();
        return true;
    }
    return false;
}

// Works only while the linked input line has the focus, so Down in other controls is left alone.
// The key counts as used even when the list is empty and nothing opens.
bool History::HandleHotKey(const Event& event, bool) {
    if (event.kind != Event::Kind::Key || link == nullptr || !link->IsFocused()) return false;
    if (!IsPlainKey(event.key, kScanDown)) return false;
    open();
    return true;
}

bool History::open() {
    Application* app = application();
    if (app == nullptr || link == nullptr) return false;
    const std::vector<std::string>& items = HistoryItems(historyId);
    if (items.empty()) return false;
    link->select();
    const Point o = link->screenOrigin();
    const Rect desk = app->desktop().Bounds();
    const int w = link->Width() + 3;
    // Two rows are for the frame, so at most 7 texts show at once; the rest is reached by
    // scrolling.
    const int h = std::min(static_cast<int>(items.size()) + 2, 9);
    // The line's origin is in screen coordinates, while the new window is placed relative to the
    // desktop. The window starts one cell left of the line and one row below it.
    int x = o.x - 1 - desk.ax;
    int y = o.y + 1 - desk.ay;
    x = std::clamp(x, 0, std::max(0, desk.Width() - w));
    // Without room below, the list opens above the line. On a desktop 23 rows high with the line
    // in row 20, 5 texts give h = 7; 21 + 7 exceeds 23, so y becomes 13 and the window ends in row
    // 19.
    if (y + h > desk.Height()) y = std::max(0, o.y - desk.ay - h);
    auto window = std::make_unique<HistoryWindow>(Rect{x, y, x + w, y + h}, items);
    // The desktop owns the window from here on; raw stays valid until Destroy.
    HistoryWindow* raw = app->desktop().insert(std::move(window));
    const Command result = app->ExecView(raw);
    // The chosen text is copied out before the window and its list are destroyed.
    std::string chosen;
    if (result == cmOK && raw->list->RowCount() > 0)
        chosen = raw->list->Rows()[raw->list->FocusedRow()];
    app->desktop().Destroy(raw);
    // The focus returns to the input line before SetText. Regaining it may select the whole text,
    // and SetText then clears that selection and puts the cursor at the end, so typing continues
    // the chosen text.
    link->select();
    if (result != cmOK) return false;
    link->SetText(chosen);
    return true;
}

}  // namespace zeb::tui
