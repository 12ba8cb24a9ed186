// menu.cpp — the menu bar and its drop-down submenus.
#include "shell/tui/menu.h"

#include <algorithm>
#include <vector>

#include "os/dos.h"
#include "os/screen.h"
#include "shell/tui/application.h"

namespace zeb::tui {

namespace {

bool itemEnabled(const MenuItem& item) {
    return !item.label.empty() && item.command != 0 && commandEnabled(item.command);
}

struct BoxLayout {
    int labelWidth = 0, keyWidth = 0;
    int width() const { return 2 + 1 + labelWidth + (keyWidth > 0 ? 3 + keyWidth : 0) + 1; }
};

BoxLayout layoutOf(const Menu& menu) {
    BoxLayout l;
    for (const MenuItem& item : menu.items) {
        l.labelWidth = std::max(l.labelWidth, hotTextWidth(item.label));
        l.keyWidth = std::max(l.keyWidth, static_cast<int>(item.keyText.size()));
    }
    return l;
}

}  // namespace

MenuBar::MenuBar(Rect bounds, std::vector<Menu> menus) : View(bounds), menus_(std::move(menus)) {}

int MenuBar::titleColumn(int titleIndex) const {
    int x = 1;
    for (int i = 0; i < titleIndex && i < static_cast<int>(menus_.size()); ++i)
        x += hotTextWidth(menus_[i].label) + 2;
    return x;
}

int MenuBar::titleAt(int screenX) const {
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        const int x = titleColumn(i);
        if (screenX >= x && screenX < x + hotTextWidth(menus_[i].label) + 2) return i;
    }
    return -1;
}

Rect MenuBar::submenuBox(int titleIndex) const {
    if (titleIndex < 0 || titleIndex >= static_cast<int>(menus_.size())) return {};
    const Menu& menu = menus_[titleIndex];
    const int w = layoutOf(menu).width();
    const int h = static_cast<int>(menu.items.size()) + 2;
    int x = titleColumn(titleIndex);
    if (x + w > os::kScreenColumns) x = std::max(0, os::kScreenColumns - w);
    const Point o = screenOrigin();
    return {x, o.y + 1, x + w, o.y + 1 + h};
}

void MenuBar::draw(Canvas& canvas) {
    const uint8_t normal = colour(Role::MenuNormal), hot = colour(Role::MenuShortcut);
    const uint8_t sel = colour(Role::MenuSelected), selHot = colour(Role::MenuSelectedShortcut);
    canvas.fill(0, 0, width(), 1, ' ', normal);
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        const bool lit = i == title_;
        const int x = titleColumn(i) - screenOrigin().x;
        const int w = hotTextWidth(menus_[i].label) + 2;
        canvas.fill(x, 0, w, 1, ' ', lit ? sel : normal);
        canvas.hotText(x + 1, 0, menus_[i].label, lit ? sel : normal, lit ? selHot : hot);
    }
}

void MenuBar::drawDropDown(Canvas& screen) const {
    if (!dropped_ || title_ < 0) return;
    const Menu& menu = menus_[title_];
    const Rect box = submenuBox(title_);
    const BoxLayout layout = layoutOf(menu);
    const Scheme s = Scheme::Blue;
    const uint8_t normal = tui::colour(s, Role::MenuNormal);
    const int w = box.width(), h = box.height();
    Canvas c = screen.sub(box);
    c.fill(0, 0, w, h, ' ', normal);
    c.put(0, 0, 218, normal);
    c.put(w - 1, 0, 191, normal);
    c.put(0, h - 1, 192, normal);
    c.put(w - 1, h - 1, 217, normal);
    for (int x = 1; x < w - 1; ++x) {
        c.put(x, 0, 196, normal);
        c.put(x, h - 1, 196, normal);
    }
    for (int i = 0; i < static_cast<int>(menu.items.size()); ++i) {
        const MenuItem& item = menu.items[i];
        const int y = i + 1;
        c.put(0, y, 179, normal);
        c.put(w - 1, y, 179, normal);
        if (item.label.empty()) {
            c.put(0, y, 195, normal);
            c.put(w - 1, y, 180, normal);
            for (int x = 1; x < w - 1; ++x) c.put(x, y, 196, normal);
            continue;
        }
        const bool lit = i == item_;
        const bool on = itemEnabled(item);
        const Role base = lit ? (on ? Role::MenuSelected : Role::MenuSelectedDisabled)
                              : (on ? Role::MenuNormal : Role::MenuDisabled);
        const Role hotRole = on ? (lit ? Role::MenuSelectedShortcut : Role::MenuShortcut) : base;
        const uint8_t attr = tui::colour(s, base);
        c.fill(1, y, w - 2, 1, ' ', attr);
        c.hotText(2, y, item.label, attr, tui::colour(s, hotRole));
        if (!item.keyText.empty()) {
            const int kx =
                2 + layout.labelWidth + 3 + layout.keyWidth - static_cast<int>(item.keyText.size());
            c.text(kx, y, item.keyText, attr);
        }
    }
    const uint8_t shadow = tui::colour(s, Role::Shadow);
    screen.shade(box.bx, box.ay + 1, 2, h, shadow);
    screen.shade(box.ax + 2, box.by, w, 1, shadow);
}

int MenuBar::firstItem(int title) const {
    if (title < 0) return -1;
    const auto& items = menus_[title].items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (!items[i].label.empty()) return i;
    return -1;
}

int MenuBar::stepItem(int title, int item, int step) const {
    const auto& items = menus_[title].items;
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    int i = item < 0 ? (step > 0 ? -1 : n) : item;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (!items[i].label.empty()) return i;
    }
    return -1;
}

void MenuBar::setHighlight(int title, int item) {
    title_ = title;
    item_ = item;
    Application* app = application();
    if (app == nullptr) return;
    if (title_ < 0) {
        app->setMenuHelpContext(std::nullopt);
    } else if (dropped_ && item_ >= 0) {
        app->setMenuHelpContext(menus_[title_].items[item_].helpContext);
    } else {
        app->setMenuHelpContext(menus_[title_].helpContext);
    }
}

std::optional<Command> MenuBar::execute(int openIndex, bool dropped, const Event* mouseStart) {
    Application* app = application();
    if (app == nullptr || menus_.empty()) return std::nullopt;
    running_ = true;
    dropped_ = dropped;
    const int start = std::clamp(openIndex, 0, static_cast<int>(menus_.size()) - 1);
    setHighlight(start, dropped ? firstItem(start) : -1);
    std::optional<Command> chosen;
    bool done = false;
    std::vector<Event> held;  // commands that arrive meanwhile are delivered afterwards
    if (mouseStart != nullptr) handleMenuEvent(*mouseStart, chosen, done);
    while (!done) {
        app->redraw();
        std::optional<Event> event = app->nextEvent(-1);
        if (!event) {
            if (app->inputEnded()) break;
            continue;
        }
        if (event->kind == Event::Kind::CommandEvent || event->kind == Event::Kind::Broadcast) {
            held.push_back(*event);
            if (event->command == cmQuit) break;
            continue;
        }
        handleMenuEvent(*event, chosen, done);
    }
    for (const Event& e : held) app->putEvent(e);
    running_ = false;
    dropped_ = false;
    setHighlight(-1, -1);
    app->redraw();
    return chosen;
}

bool MenuBar::handleMenuEvent(const Event& event, std::optional<Command>& chosen, bool& done) {
    if (event.kind == Event::Kind::Key) {
        handleMenuKey(event, chosen, done);
        return true;
    }
    if (!event.isMouse()) return false;
    handleMenuMouse(event, chosen, done);
    return true;
}

void MenuBar::chooseItem(int item, std::optional<Command>& chosen, bool& done) const {
    const MenuItem& it = menus_[title_].items[item];
    if (!itemEnabled(it)) return;
    chosen = it.command;
    done = true;
}

void MenuBar::handleMenuKey(const Event& event, std::optional<Command>& chosen, bool& done) {
    const int n = static_cast<int>(menus_.size());
    const os::PcKey& k = event.key;
    const uint8_t scan = normalizedScan(k);
    if (event.isKey(kKeyEsc) || event.isKey(kKeyF10)) {
        done = true;
    } else if (k.code == 0 && scan == kScanLeft) {
        const int t = (title_ - 1 + n) % n;
        setHighlight(t, dropped_ ? firstItem(t) : -1);
    } else if (k.code == 0 && scan == kScanRight) {
        const int t = (title_ + 1) % n;
        setHighlight(t, dropped_ ? firstItem(t) : -1);
    } else if (k.code == 0 && (scan == kScanDown || scan == kScanUp)) {
        const int step = scan == kScanDown ? 1 : -1;
        if (!dropped_) {
            dropped_ = true;
            setHighlight(title_, step > 0 ? firstItem(title_) : stepItem(title_, -1, -1));
        } else {
            setHighlight(title_, stepItem(title_, item_, step));
        }
    } else if (dropped_ && k.code == 0 && (scan == kScanHome || scan == kScanEnd)) {
        setHighlight(title_, scan == kScanHome ? firstItem(title_) : stepItem(title_, -1, -1));
    } else if (event.isKey(kKeyEnter)) {
        if (!dropped_) {
            dropped_ = true;
            setHighlight(title_, firstItem(title_));
        } else if (item_ >= 0) {
            chooseItem(item_, chosen, done);
        }
    } else if (const char alt = altLetter(k); alt != 0) {
        dropTitleWithHotLetter(alt);
    } else if (const uint8_t c = typedChar(k); c != 0) {
        const char letter = os::DosUpper(static_cast<char>(c));
        if (dropped_) {
            chooseItemWithHotLetter(letter, chosen, done);
        } else {
            dropTitleWithHotLetter(letter);
        }
    }
}

void MenuBar::dropTitleWithHotLetter(char letter) {
    for (int t = 0; t < static_cast<int>(menus_.size()); ++t) {
        if (hotLetter(menus_[t].label) == letter) {
            dropped_ = true;
            setHighlight(t, firstItem(t));
            return;
        }
    }
}

void MenuBar::chooseItemWithHotLetter(char letter, std::optional<Command>& chosen, bool& done) {
    const auto& items = menus_[title_].items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (!items[i].label.empty() && hotLetter(items[i].label) == letter) {
            if (itemEnabled(items[i])) {
                setHighlight(title_, i);
                chooseItem(i, chosen, done);
            }
            return;
        }
    }
}

void MenuBar::handleMenuMouse(const Event& event, std::optional<Command>& chosen, bool& done) {
    const int mx = event.mouse.x, my = event.mouse.y;
    if (containsScreenPoint(mx, my)) {
        const int t = titleAt(mx);
        if (t >= 0) {
            if (event.kind != Event::Kind::MouseUp && (t != title_ || !dropped_)) {
                dropped_ = true;
                setHighlight(t, -1);
            }
        } else if (event.kind == Event::Kind::MouseDown) {
            done = true;
        }
        return;
    }
    const Rect box = dropped_ ? submenuBox(title_) : Rect{};
    if (dropped_ && box.contains({mx, my})) {
        const int i = my - box.ay - 1;
        const int count = static_cast<int>(menus_[title_].items.size());
        if (i >= 0 && i < count && !menus_[title_].items[i].label.empty()) {
            setHighlight(title_, i);
            if (event.kind == Event::Kind::MouseUp) chooseItem(i, chosen, done);
        }
        return;
    }
    if (event.kind == Event::Kind::MouseDown) done = true;
}

bool MenuBar::handleEvent(Event& event) {
    Application* app = application();
    if (app == nullptr) return false;
    if (event.kind == Event::Kind::Key) {
        if (event.isKey(kKeyF10)) {
            if (!commandEnabled(cmMenu)) return false;
            app->postCommand(cmMenu);
            return true;
        }
        if (const char alt = altLetter(event.key); alt != 0 && commandEnabled(cmMenu)) {
            for (int t = 0; t < static_cast<int>(menus_.size()); ++t) {
                if (hotLetter(menus_[t].label) == alt) {
                    if (const std::optional<Command> c = execute(t, true)) app->postCommand(*c);
                    return true;
                }
            }
        }
        for (const Menu& menu : menus_) {
            for (const MenuItem& item : menu.items) {
                if (item.label.empty() || !itemEnabled(item)) continue;
                if (keyMatches(event.key, item.key) || keyMatches(event.key, item.altKey)) {
                    app->postCommand(item.command);
                    return true;
                }
            }
        }
        return false;
    }
    if (event.kind == Event::Kind::MouseDown && commandEnabled(cmMenu)) {
        const int t = titleAt(event.mouse.x);
        if (t < 0) return true;
        if (const std::optional<Command> c = execute(t, true, &event)) app->postCommand(*c);
        return true;
    }
    return false;
}

}  // namespace zeb::tui
