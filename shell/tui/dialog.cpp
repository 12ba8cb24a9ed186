// dialog.cpp — dialogs, labels, input lines, clusters, buttons, histories.
#include "shell/tui/dialog.h"

#include <algorithm>
#include <map>

#include "os/dos.h"
#include "shell/tui/list_box.h"

namespace zeb::tui {

namespace {

bool hotKeyMatches(const Event& event, std::string_view text, bool postProcess) {
    if (event.kind != Event::Kind::Key) return false;
    const char hot = hotLetter(text);
    if (hot == 0) return false;
    if (altLetter(event.key) == hot) return true;
    const uint8_t c = typedChar(event.key);
    return postProcess && c != 0 && os::DosUpper(static_cast<char>(c)) == hot;
}

bool isPlainKey(const os::PcKey& k, uint8_t scan) {
    return (k.code == 0 || k.code == 0xE0) && normalizedScan(k) == scan;
}

}  // namespace

// ---- Dialog ----

Dialog::Dialog(Rect bounds, std::string caption) : Window(bounds, std::move(caption)) {
    windowScheme = Scheme::Gray;
    frameFlags = kFrameMovable | kFrameClosable;
}

bool Dialog::pressDefault() {
    for (const auto& child : children()) {
        auto* b = dynamic_cast<Button*>(child.get());
        if (b != nullptr && b->isDefault && !b->disabled && commandEnabled(b->command)) {
            b->press();
            return true;
        }
    }
    return false;
}

bool Dialog::handleEvent(Event& event) {
    Application* app = application();
    if (event.kind == Event::Kind::Key) {
        const os::PcKey& k = event.key;
        if (k.scan == kScanTab && (k.shift & (os::kAlt | os::kCtrl)) == 0) {
            const bool back = k.code == 0 || (k.shift & (os::kShiftLeft | os::kShiftRight));
            focusNext(!back);
            return true;
        }
        if (event.isKey(kKeyEsc)) {
            if (app != nullptr) app->postCommand(cmCancel);
            return true;
        }
        if (event.isKey(kKeyEnter)) {
            if (pressDefault()) return true;
        }
        std::vector<View*> kids;
        for (const auto& c : children()) kids.push_back(c.get());
        for (View* v : kids)
            if (v->visible && !v->disabled && v->handleHotKey(event, true)) return true;
        return false;
    }
    if (event.kind == Event::Kind::CommandEvent) {
        switch (event.command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
            if (app != nullptr && app->modalView() == this) {
                app->endModal(event.command);
                return true;
            }
            return false;
        case cmClose:
            if (app != nullptr && app->modalView() == this) {
                app->endModal(cmCancel);
                return true;
            }
            return Window::handleEvent(event);
        case cmDefault: return pressDefault();
        default: return false;
        }
    }
    return Window::handleEvent(event);
}

std::vector<FieldValue> Dialog::dataValues() const {
    std::vector<FieldValue> out;
    for (const auto& c : children())
        if (c->hasData()) out.push_back(c->getData());
    return out;
}

void Dialog::setDataValues(const std::vector<FieldValue>& values) {
    size_t i = 0;
    for (const auto& c : children()) {
        if (!c->hasData()) continue;
        if (i >= values.size()) break;
        c->setData(values[i++]);
    }
}

void Dialog::readField(const std::vector<FieldValue>& values, size_t i, uint16_t& field) {
    if (i < values.size())
        if (const auto* v = std::get_if<uint16_t>(&values[i])) field = *v;
}

void Dialog::readField(const std::vector<FieldValue>& values, size_t i, std::string& field) {
    if (i < values.size())
        if (const auto* v = std::get_if<std::string>(&values[i])) field = *v;
}

// ---- Label ----

Label::Label(Rect bounds, std::string labelText, View* linked)
    : View(bounds), text(std::move(labelText)), link(linked) {}

void Label::draw(Canvas& canvas) {
    const bool lit = link != nullptr && link->isFocused();
    const uint8_t attr = colour(lit ? Role::LabelSelected : Role::LabelNormal);
    canvas.fill(0, 0, width(), height(), ' ', colour(Role::LabelNormal));
    canvas.hotText(1, 0, text, attr, colour(Role::LabelShortcut), width() - 1);
}

bool Label::handleEvent(Event& event) {
    if (event.kind == Event::Kind::MouseDown && link != nullptr) {
        link->select();
        return true;
    }
    return false;
}

bool Label::handleHotKey(const Event& event, bool postProcess) {
    if (link == nullptr || !hotKeyMatches(event, text, postProcess)) return false;
    link->select();
    return true;
}

// ---- InputLine ----

InputLine::InputLine(Rect bounds, int maxLength, char mask)
    : View(bounds), maxLength_(std::max(0, maxLength)), mask_(mask) {
    options = kOptionSelectable;
}

void InputLine::setText(std::string text) {
    if (static_cast<int>(text.size()) > maxLength_) text.resize(maxLength_);
    text_ = std::move(text);
    cursor_ = static_cast<int>(text_.size());
    first_ = 0;
    selectAll_ = false;
    adjustFirst();
}

void InputLine::setData(const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        setText(*s);
        showStart();
        if (isFocused()) selectAll_ = !text_.empty();
    }
}

void InputLine::showStart() {
    // A text that fills the line exactly keeps the cursor behind it, on the arrow cell, which
    // stays blank as nothing follows.
    const int size = static_cast<int>(text_.size());
    first_ = 0;
    cursor_ = size <= std::max(1, width() - 2) ? size : 0;
}

void InputLine::adjustFirst() {
    const int room = std::max(1, width() - 2);
    if (cursor_ < first_) first_ = cursor_;
    if (cursor_ - first_ >= room) first_ = cursor_ - room + 1;
    if (first_ < 0) first_ = 0;
}

void InputLine::focusChanged(bool focused) {
    selectAll_ = focused && !text_.empty();
    if (focused) showStart();
}

void InputLine::draw(Canvas& canvas) {
    const bool active = isFocused();
    const uint8_t normal = colour(Role::InputNormal);
    const uint8_t attr = active && selectAll_ ? colour(Role::InputSelected) : normal;
    canvas.fill(0, 0, width(), 1, ' ', normal);
    const int room = width() - 2;
    for (int i = 0; i < room; ++i) {
        const int index = first_ + i;
        if (index >= static_cast<int>(text_.size())) break;
        const uint8_t ch = mask_ != 0 ? static_cast<uint8_t>(mask_) : static_cast<uint8_t>(text_[index]);
        canvas.put(1 + i, 0, ch, attr);
    }
    const uint8_t arrows = colour(Role::InputArrows);
    if (first_ > 0) canvas.put(0, 0, 17, arrows);
    if (static_cast<int>(text_.size()) - first_ > room) canvas.put(width() - 1, 0, 16, arrows);
}

std::optional<Point> InputLine::cursorPosition() const { return Point{1 + cursor_ - first_, 0}; }

void InputLine::insertChar(uint8_t ch) {
    const int n = static_cast<int>(text_.size());
    if (insertMode_ || cursor_ >= n) {
        if (n >= maxLength_) return;
        text_.insert(text_.begin() + cursor_, static_cast<char>(ch));
    } else {
        text_[cursor_] = static_cast<char>(ch);
    }
    ++cursor_;
}

bool InputLine::handleEvent(Event& event) {
    if (event.kind == Event::Kind::MouseDown) {
        const Point p = toLocal(event.mouse.x, event.mouse.y);
        cursor_ = std::clamp(first_ + p.x - 1, 0, static_cast<int>(text_.size()));
        selectAll_ = false;
        adjustFirst();
        return true;
    }
    if (event.kind != Event::Kind::Key) return false;
    const os::PcKey& k = event.key;
    const int n = static_cast<int>(text_.size());
    if (const uint8_t c = typedChar(k); c != 0) {
        if (selectAll_) {
            text_.clear();
            cursor_ = 0;
            first_ = 0;
            selectAll_ = false;
        }
        insertChar(c);
        adjustFirst();
        return true;
    }
    if (k.code == 8 && (k.shift & os::kAlt) == 0) {  // Backspace
        if (selectAll_) {
            text_.clear();
            cursor_ = 0;
        } else if (cursor_ > 0) {
            text_.erase(text_.begin() + cursor_ - 1);
            --cursor_;
        }
        selectAll_ = false;
        adjustFirst();
        return true;
    }
    bool used = true;
    if (isPlainKey(k, kScanLeft)) {
        if (cursor_ > 0) --cursor_;
    } else if (isPlainKey(k, kScanRight)) {
        if (cursor_ < n) ++cursor_;
    } else if (isPlainKey(k, kScanHome)) {
        cursor_ = 0;
    } else if (isPlainKey(k, kScanEnd)) {
        cursor_ = n;
    } else if (isPlainKey(k, kScanDel) && (k.shift & (os::kShiftLeft | os::kShiftRight)) == 0) {
        if (selectAll_) {
            text_.clear();
            cursor_ = 0;
        } else if (cursor_ < n) {
            text_.erase(text_.begin() + cursor_);
        }
    } else if (isPlainKey(k, kScanIns) && (k.shift & (os::kShiftLeft | os::kShiftRight)) == 0) {
        insertMode_ = !insertMode_;
    } else if (k.code == 25) {  // Ctrl+Y clears the line
        text_.clear();
        cursor_ = 0;
    } else {
        used = false;
    }
    if (used) {
        selectAll_ = false;
        adjustFirst();
    }
    return used;
}

// ---- Cluster ----

Cluster::Cluster(Rect bounds, std::vector<std::string> items)
    : View(bounds), items_(std::move(items)) {
    options = kOptionSelectable;
}

void Cluster::setData(const FieldValue& v) {
    if (const auto* n = std::get_if<uint16_t>(&v)) {
        value = *n;
        if (isRadio() && *n < items_.size()) sel_ = *n;
    }
}

void Cluster::setFocusedItem(int item) {
    if (item >= 0 && item < static_cast<int>(items_.size())) sel_ = item;
}

int Cluster::columnWidth(int column) const {
    const int h = std::max(1, height());
    int w = 0;
    for (int i = column * h; i < static_cast<int>(items_.size()) && i < (column + 1) * h; ++i)
        w = std::max(w, hotTextWidth(items_[i]) + 6);
    return w;
}

Point Cluster::itemPosition(int item) const {
    const int h = std::max(1, height());
    int x = 0;
    for (int c = 0; c < item / h; ++c) x += columnWidth(c);
    return {x, item % h};
}

int Cluster::itemAt(Point local) const {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const Point p = itemPosition(i);
        if (local.y == p.y && local.x >= p.x && local.x < p.x + columnWidth(i / std::max(1, height())))
            return i;
    }
    return -1;
}

void Cluster::draw(Canvas& canvas) {
    const bool active = isFocused();
    const uint8_t normal = colour(Role::ClusterNormal);
    canvas.fill(0, 0, width(), height(), ' ', normal);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const Point p = itemPosition(i);
        const uint8_t attr = active && i == sel_ ? colour(Role::ClusterSelected) : normal;
        const int w = columnWidth(i / std::max(1, height()));
        canvas.fill(p.x, p.y, w, 1, ' ', attr);
        canvas.text(p.x, p.y, icon(), attr);
        if (marked(i)) canvas.put(p.x + 2, p.y, static_cast<uint8_t>(markChar()), attr);
        canvas.hotText(p.x + 5, p.y, items_[i], attr, colour(Role::ClusterShortcut));
    }
}

std::optional<Point> Cluster::cursorPosition() const {
    const Point p = itemPosition(sel_);
    return Point{p.x + 2, p.y};
}

bool Cluster::handleEvent(Event& event) {
    const int n = static_cast<int>(items_.size());
    const int h = std::max(1, height());
    if (event.kind == Event::Kind::MouseDown) {
        const int i = itemAt(toLocal(event.mouse.x, event.mouse.y));
        if (i >= 0) {
            sel_ = i;
            press(i);
        }
        return true;
    }
    if (event.kind != Event::Kind::Key || n == 0) return false;
    const os::PcKey& k = event.key;
    auto moveTo = [&](int i) {
        if (i < 0 || i >= n) return;
        sel_ = i;
        movedTo(i);
    };
    if (k.code == ' ' && (k.shift & (os::kAlt | os::kCtrl)) == 0) {
        press(sel_);
        return true;
    }
    if (isPlainKey(k, kScanUp)) {
        moveTo(sel_ > 0 ? sel_ - 1 : n - 1);
        return true;
    }
    if (isPlainKey(k, kScanDown)) {
        moveTo(sel_ + 1 < n ? sel_ + 1 : 0);
        return true;
    }
    if (isPlainKey(k, kScanRight)) {
        if (n > h) moveTo(sel_ + h < n ? sel_ + h : sel_ % h);
        return n > h;
    }
    if (isPlainKey(k, kScanLeft)) {
        if (n > h) moveTo(sel_ - h >= 0 ? sel_ - h : sel_);
        return n > h;
    }
    if (const uint8_t c = typedChar(k); c != 0) {
        const char letter = os::DosUpper(static_cast<char>(c));
        for (int i = 0; i < n; ++i) {
            if (hotLetter(items_[i]) == letter) {
                sel_ = i;
                press(i);
                return true;
            }
        }
    }
    return false;
}

bool Cluster::handleHotKey(const Event& event, bool postProcess) {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        if (hotKeyMatches(event, items_[i], postProcess)) {
            select();
            sel_ = i;
            press(i);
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

void Button::draw(Canvas& canvas) {
    const bool on = commandEnabled(command) && !disabled;
    const Role role = !on ? Role::ButtonDisabled
                          : isFocused() ? Role::ButtonSelected
                          : isDefault ? Role::ButtonDefault
                                      : Role::ButtonNormal;
    const uint8_t attr = colour(role);
    const uint8_t hot = on ? colour(Role::ButtonShortcut) : attr;
    const uint8_t shadow = colour(Role::ButtonShadow);
    const int w = width();
    canvas.fill(0, 0, w, height(), ' ', colour(Role::LabelNormal));
    canvas.fill(0, 0, w - 1, 1, ' ', attr);
    const int tw = hotTextWidth(title);
    canvas.hotText(std::max(0, (w - 1 - tw) / 2), 0, title, attr, hot, w - 1);
    canvas.put(w - 1, 0, 220, shadow);
    for (int x = 1; x < w; ++x) canvas.put(x, 1, 223, shadow);
}

void Button::press() {
    if (disabled || !commandEnabled(command)) return;
    if (Application* app = application()) app->postCommand(command, this);
}

bool Button::handleEvent(Event& event) {
    if (event.kind == Event::Kind::MouseDown) {
        if (toLocal(event.mouse.x, event.mouse.y).y == 0) press();
        return true;
    }
    if (event.kind == Event::Kind::Key &&
        ((event.key.code == ' ' && (event.key.shift & os::kAlt) == 0) ||
         event.isKey(kKeyEnter))) {
        press();
        return true;
    }
    return false;
}

bool Button::handleHotKey(const Event& event, bool postProcess) {
    if (!hotKeyMatches(event, title, postProcess)) return false;
    press();
    return true;
}

// ---- History ----

namespace {

std::map<int, std::vector<std::string>>& histories() {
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
        auto* bar = insert(std::make_unique<ScrollBar>(Rect{width() - 1, 1, width(), height() - 1}));
        list = insert(std::make_unique<ListBox>(Rect{1, 1, width() - 1, height() - 1}, 1, bar));
        std::vector<std::string> rows(items.rbegin(), items.rend());  // newest first
        list->setRows(std::move(rows));
    }
    bool handleEvent(Event& event) override {
        Application* app = application();
        if (app == nullptr) return false;
        if ((event.kind == Event::Kind::Broadcast && event.command == cmListItemSelected) ||
            event.isKey(kKeyEnter)) {
            app->endModal(cmOK);
            return true;
        }
        if (event.isKey(kKeyEsc) ||
            (event.kind == Event::Kind::CommandEvent && event.command == cmClose)) {
            app->endModal(cmCancel);
            return true;
        }
        if (event.kind == Event::Kind::MouseDown &&
            !containsScreenPoint(event.mouse.x, event.mouse.y)) {
            app->endModal(cmCancel);
            return true;
        }
        return Window::handleEvent(event);
    }
    ListBox* list;
};

}  // namespace

void historyAdd(int historyId, std::string_view text) {
    if (text.empty()) return;
    auto& items = histories()[historyId];
    items.erase(std::remove(items.begin(), items.end(), text), items.end());
    items.emplace_back(text);
    if (items.size() > kHistoryLimit) items.erase(items.begin());
}

const std::vector<std::string>& historyItems(int historyId) { return histories()[historyId]; }

void historyClear() { histories().clear(); }

History::History(Rect bounds, InputLine* linked, int id)
    : View(bounds), link(linked), historyId(id) {}

void History::draw(Canvas& canvas) {
    const uint8_t sides = colour(Role::HistorySides);
    canvas.put(0, 0, 222, sides);
    canvas.put(1, 0, 25, colour(Role::HistoryArrow));
    canvas.put(2, 0, 221, sides);
}

bool History::handleEvent(Event& event) {
    if (event.kind == Event::Kind::MouseDown) {
        open();
        return true;
    }
    return false;
}

bool History::handleHotKey(const Event& event, bool) {
    if (event.kind != Event::Kind::Key || link == nullptr || !link->isFocused()) return false;
    if (!isPlainKey(event.key, kScanDown)) return false;
    open();
    return true;
}

bool History::open() {
    Application* app = application();
    if (app == nullptr || link == nullptr) return false;
    const std::vector<std::string>& items = historyItems(historyId);
    if (items.empty()) return false;
    link->select();
    const Point o = link->screenOrigin();
    const Rect desk = app->desktop().bounds();
    const int w = link->width() + 3;
    const int h = std::min(static_cast<int>(items.size()) + 2, 9);
    int x = o.x - 1 - desk.ax;
    int y = o.y + 1 - desk.ay;
    x = std::clamp(x, 0, std::max(0, desk.width() - w));
    if (y + h > desk.height()) y = std::max(0, o.y - desk.ay - h);
    auto window = std::make_unique<HistoryWindow>(Rect{x, y, x + w, y + h}, items);
    HistoryWindow* raw = app->desktop().insert(std::move(window));
    const Command result = app->execView(raw);
    std::string chosen;
    if (result == cmOK && raw->list->rowCount() > 0)
        chosen = raw->list->rows()[raw->list->focusedRow()];
    app->desktop().destroy(raw);
    link->select();
    if (result != cmOK) return false;
    link->setText(chosen);
    return true;
}

}  // namespace zeb::tui
