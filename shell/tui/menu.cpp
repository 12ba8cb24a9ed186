// menu.cpp — the menu bar and its drop-down submenus.
#include "shell/tui/menu.h"

#include <algorithm>
#include <vector>

#include "os/dos.h"
#include "os/screen.h"
#include "shell/tui/application.h"

namespace zeb::tui {

namespace {

// Runs a one-row menu bar and the box that drops from it. While the menu is idle, HandleEvent
// posts cmMenu for F10, opens a title through Execute on Alt+letter or a mouse press, and posts an
// item's command directly when its own key matches. Execute is a nested modal loop that pulls
// events from the application and passes keys and mouse to the handlers until one sets done, input
// ends or cmQuit arrives. title_, item_ and dropped_ are the shared state: the handlers change
// them, the drawing methods read them, and SetHighlight keeps the help context in step.
bool ItemEnabled(const MenuItem& item) {
    return !item.label.empty() && item.command != 0 && CommandEnabled(item.command);
}

struct BoxLayout {
    int labelWidth = 0, keyWidth = 0;
    // Counts two frame columns, a blank at either end and, only if some item has key text, a gap
    // of three before the key column. Labels of 10 and keys of 6 give 2+1+10+3+6+1 = 23; without
    // key texts the width is 14.
    int Width() const { return 2 + 1 + labelWidth + (keyWidth > 0 ? 3 + keyWidth : 0) + 1; }
};

BoxLayout LayoutOf(const Menu& menu) {
    BoxLayout l;
    for (const MenuItem& item : menu.items) {
        l.labelWidth = std::max(l.labelWidth, HotTextWidth(item.label));
        l.keyWidth = std::max(l.keyWidth, static_cast<int>(item.keyText.size()));
    }
    return l;
}

}  // namespace

MenuBar::MenuBar(Rect bounds, std::vector<Menu> menus) : View(bounds), menus_(std::move(menus)) {}

// Each title takes its text plus a blank on both sides, starting at column 1. Text widths 5 and 4
// put the titles at 1 and 8, and index 2 gives 14, the column after the last one.
int MenuBar::TitleColumn(int titleIndex) const {
    int x = 1;
    for (int i = 0; i < titleIndex && i < static_cast<int>(menus_.size()); ++i)
        x += HotTextWidth(menus_[i].label) + 2;
    return x;
}

// The title ranges are half-open and adjoin, so a column belongs to at most one title. Column 0
// and the space after the last title give -1.
int MenuBar::TitleAt(int screenX) const {
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        const int x = TitleColumn(i);
        if (screenX >= x && screenX < x + HotTextWidth(menus_[i].label) + 2) return i;
    }
    return -1;
}

Rect MenuBar::SubmenuBox(int titleIndex) const {
    if (titleIndex < 0 || titleIndex >= static_cast<int>(menus_.size())) return {};
    const Menu& menu = menus_[titleIndex];
    const int w = LayoutOf(menu).Width();
    const int h = static_cast<int>(menu.items.size()) + 2;
    int x = TitleColumn(titleIndex);
    // A box that would cross the right edge moves left until it fits: on an 80-column screen a
    // width of 23 wanted at column 70 starts at 57. One wider than the screen starts at 0.
    if (x + w > os::kScreenColumns) x = std::max(0, os::kScreenColumns - w);
    const Point o = screenOrigin();
    return {x, o.y + 1, x + w, o.y + 1 + h};
}

void MenuBar::Draw(Canvas& canvas) {
    const uint8_t normal = Colour(Role::MenuNormal), hot = Colour(Role::MenuShortcut);
    const uint8_t sel = Colour(Role::MenuSelected), selHot = Colour(Role::MenuSelectedShortcut);
    canvas.fill(0, 0, Width(), 1, ' ', normal);
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        const bool lit = i == title_;
        // TitleColumn counts screen columns, while this canvas starts at the view's own origin.
        const int x = TitleColumn(i) - screenOrigin().x;
        const int w = HotTextWidth(menus_[i].label) + 2;
        canvas.fill(x, 0, w, 1, ' ', lit ? sel : normal);
        canvas.HotText(x + 1, 0, menus_[i].label, lit ? sel : normal, lit ? selHot : hot);
    }
}

void MenuBar::DrawDropDown(Canvas& screen) const {
    if (!dropped_ || title_ < 0) return;
    const Menu& menu = menus_[title_];
    const Rect box = SubmenuBox(title_);
    const BoxLayout layout = LayoutOf(menu);
    const Scheme s = Scheme::Blue;
    const uint8_t normal = tui::Colour(s, Role::MenuNormal);
    const int w = box.Width(), h = box.Height();
    Canvas c = screen.Sub(box);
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
        // A separator overwrites both side cells just drawn for its row, so that its line joins
        // the frame.
        if (item.label.empty()) {
            c.put(0, y, 195, normal);
            c.put(w - 1, y, 180, normal);
            for (int x = 1; x < w - 1; ++x) c.put(x, y, 196, normal);
            continue;
        }
        const bool lit = i == item_;
        const bool on = ItemEnabled(item);
        const Role base = lit ? (on ? Role::MenuSelected : Role::MenuSelectedDisabled)
                              : (on ? Role::MenuNormal : Role::MenuDisabled);
        // A disabled item's hot letter takes the item's base colour, so it does not stand out as
        // something to press.
        const Role hotRole = on ? (lit ? Role::MenuSelectedShortcut : Role::MenuShortcut) : base;
        const uint8_t attr = tui::Colour(s, base);
        c.fill(1, y, w - 2, 1, ' ', attr);
        c.HotText(2, y, item.label, attr, tui::Colour(s, hotRole));
        if (!item.keyText.empty()) {
            // Right-aligns the key text in its column. With labelWidth 10 and keyWidth 6, "F2"
            // starts at 2+10+3+6-2 = 19 and fills 19 and 20, leaving 21 blank and 22 for the
            // frame.
            const int kx =
                2 + layout.labelWidth + 3 + layout.keyWidth - static_cast<int>(item.keyText.size());
            c.Text(kx, y, item.keyText, attr);
        }
    }
    const uint8_t shadow = tui::Colour(s, Role::Shadow);
    // bx and by are exclusive edges, so they name the first column and row outside the box, where
    // the shadow falls.
    screen.Shade(box.bx, box.ay + 1, 2, h, shadow);
    screen.Shade(box.ax + 2, box.by, w, 1, shadow);
}

// Finds the first item that is not a separator, whether enabled or not. The result is -1 for no
// title, an empty submenu or one made of separators alone, so callers must expect a submenu
// without a highlight.
int MenuBar::FirstItem(int title) const {
    if (title < 0) return -1;
    const auto& items = menus_[title].items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (!items[i].label.empty()) return i;
    return -1;
}

int MenuBar::StepItem(int title, int item, int step) const {
    const auto& items = menus_[title].items;
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    // With nothing highlighted, the walk starts just outside the list, so a step of 1 lands on
    // item 0 and a step of -1 on item n-1.
    int i = item < 0 ? (step > 0 ? -1 : n) : item;
    // n steps visit each item once and end on the starting one, so a lone selectable item is
    // returned again and -1 means there are only separators.
    for (int k = 0; k < n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: from item 0 of
        // 4, a step of -1 gives -1, then 3.
        i = ((i + step) % n + n) % n;
        if (!items[i].label.empty()) return i;
    }
    return -1;
}

// Reads dropped_ to decide between the item's help context and the title's, so callers must update
// dropped_ before calling. A dropped submenu with no item highlighted uses the title's context.
void MenuBar::SetHighlight(int title, int item) {
    title_ = title;
    item_ = item;
    Application* app = application();
    if (app == nullptr) return;
    if (title_ < 0) {
        app->SetMenuHelpContext(std::nullopt);
    } else if (dropped_ && item_ >= 0) {
        app->SetMenuHelpContext(menus_[title_].items[item_].helpContext);
    } else {
        app->SetMenuHelpContext(menus_[title_].helpContext);
    }
}

std::optional<Command> MenuBar::Execute(int openIndex, bool dropped, const Event* mouseStart) {
    Application* app = application();
    // Refusing an empty bar also protects the code below: the clamp needs a valid upper bound, and
    // HandleMenuKey takes remainders by the number of titles.
    if (app == nullptr || menus_.empty()) return std::nullopt;
    running_ = true;
    dropped_ = dropped;
    const int start = std::clamp(openIndex, 0, static_cast<int>(menus_.size()) - 1);
    SetHighlight(start, dropped ? FirstItem(start) : -1);
    std::optional<Command> chosen;
    bool done = false;
    std::vector<Event> held;  // commands that arrive meanwhile are delivered afterwards
    // The press that opened the menu is handled before the first redraw. On the title already
    // dropped it changes nothing, so the first item stays highlighted.
    if (mouseStart != nullptr) HandleMenuEvent(*mouseStart, chosen, done);
    while (!done) {
        app->Redraw();
        std::optional<Event> event = app->NextEvent(-1);
        // Getting no event ends the menu only when the input has ended; otherwise the loop redraws
        // and asks again.
        if (!event) {
            if (app->InputEnded()) break;
            continue;
        }
        if (event->kind == Event::Kind::CommandEvent || event->kind == Event::Kind::Broadcast) {
            held.push_back(*event);
            // Quitting closes the menu without a choice. The event is already in held, so it goes
            // back to the application below.
            if (event->command == cmQuit) break;
            continue;
        }
        HandleMenuEvent(*event, chosen, done);
    }
    for (const Event& e : held) app->PutEvent(e);
    running_ = false;
    // Every way out of the loop passes here. Clearing dropped_ and the title hides the box and
    // removes the menu's help context before the last redraw.
    dropped_ = false;
    SetHighlight(-1, -1);
    app->Redraw();
    return chosen;
}

bool MenuBar::HandleMenuEvent(const Event& event, std::optional<Command>& chosen, bool& done) {
    if (event.kind == Event::Kind::Key) {
        HandleMenuKey(event, chosen, done);
        return true;
    }
    if (!event.IsMouse()) return false;
    HandleMenuMouse(event, chosen, done);
    return true;
}

// A disabled item leaves chosen and done untouched, so the menu stays open. The caller must pass a
// valid index into the open title.
void MenuBar::ChooseItem(int item, std::optional<Command>& chosen, bool& done) const {
    const MenuItem& it = menus_[title_].items[item];
    if (!ItemEnabled(it)) return;
    chosen = it.command;
    done = true;
}

void MenuBar::HandleMenuKey(const Event& event, std::optional<Command>& chosen, bool& done) {
    const int n = static_cast<int>(menus_.size());
    const os::PcKey& k = event.key;
    const uint8_t scan = NormalizedScan(k);
    if (event.IsKey(kKeyEsc) || event.IsKey(kKeyF10)) {
        done = true;
    } else if (k.code == 0 && scan == kScanLeft) {
        // Adding n before the remainder wraps from title 0 to the last one.
        const int t = (title_ - 1 + n) % n;
        SetHighlight(t, dropped_ ? FirstItem(t) : -1);
    } else if (k.code == 0 && scan == kScanRight) {
        const int t = (title_ + 1) % n;
        SetHighlight(t, dropped_ ? FirstItem(t) : -1);
    } else if (k.code == 0 && (scan == kScanDown || scan == kScanUp)) {
        const int step = scan == kScanDown ? 1 : -1;
        if (!dropped_) {
            dropped_ = true;
            // The first Down or Up only opens the submenu, with Down landing on its first
            // selectable item and Up on its last.
            SetHighlight(title_, step > 0 ? FirstItem(title_) : StepItem(title_, -1, -1));
        } else {
            SetHighlight(title_, StepItem(title_, item_, step));
        }
    } else if (dropped_ && k.code == 0 && (scan == kScanHome || scan == kScanEnd)) {
        SetHighlight(title_, scan == kScanHome ? FirstItem(title_) : StepItem(title_, -1, -1));
    } else if (event.IsKey(kKeyEnter)) {
        if (!dropped_) {
            dropped_ = true;
            SetHighlight(title_, FirstItem(title_));
        } else if (item_ >= 0) {
            ChooseItem(item_, chosen, done);
        }
    } else if (const char alt = AltLetter(k); alt != 0) {
        // Tested before typed characters, so Alt+letter switches titles even with a submenu open,
        // whereas a plain letter then picks an item.
        DropTitleWithHotLetter(alt);
    } else if (const uint8_t c = TypedChar(k); c != 0) {
        const char letter = os::DosUpper(static_cast<char>(c));
        if (dropped_) {
            ChooseItemWithHotLetter(letter, chosen, done);
        } else {
            DropTitleWithHotLetter(letter);
        }
    }
}

void MenuBar::DropTitleWithHotLetter(char letter) {
    for (int t = 0; t < static_cast<int>(menus_.size()); ++t) {
        if (HotLetter(menus_[t].label) == letter) {
            dropped_ = true;
            SetHighlight(t, FirstItem(t));
            return;
        }
    }
}

void MenuBar::ChooseItemWithHotLetter(char letter, std::optional<Command>& chosen, bool& done) {
    const auto& items = menus_[title_].items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (!items[i].label.empty() && HotLetter(items[i].label) == letter) {
            if (ItemEnabled(items[i])) {
                SetHighlight(title_, i);
                ChooseItem(i, chosen, done);
            }
            // The first item with the letter ends the search even when it is disabled, so a later
            // item sharing that letter is not reached.
            return;
        }
    }
}

void MenuBar::HandleMenuMouse(const Event& event, std::optional<Command>& chosen, bool& done) {
    const int mx = event.mouse.x, my = event.mouse.y;
    if (ContainsScreenPoint(mx, my)) {
        const int t = TitleAt(mx);
        if (t >= 0) {
            // Releases are ignored here, so letting go of the button on a title leaves its submenu
            // open. Other mouse events switch titles, and the check for a change keeps the item
            // highlight while the pointer stays on the open title.
            if (event.kind != Event::Kind::MouseUp && (t != title_ || !dropped_)) {
                dropped_ = true;
                SetHighlight(t, -1);
            }
        } else if (event.kind == Event::Kind::MouseDown) {
            done = true;
        }
        return;
    }
    const Rect box = dropped_ ? SubmenuBox(title_) : Rect{};
    if (dropped_ && box.contains({mx, my})) {
        // The box's first row is frame, so with box.ay 1 a pointer at row 4 is on item 2. The
        // bottom frame row gives i == count and is rejected below.
        const int i = my - box.ay - 1;
        const int count = static_cast<int>(menus_[title_].items.size());
        if (i >= 0 && i < count && !menus_[title_].items[i].label.empty()) {
            SetHighlight(title_, i);
            // Items are picked on release, which allows pressing on a title, dragging down and
            // letting go over an item.
            if (event.kind == Event::Kind::MouseUp) ChooseItem(i, chosen, done);
        }
        return;
    }
    // A press outside the bar and box closes the menu; a release there does not.
    if (event.kind == Event::Kind::MouseDown) done = true;
}

bool MenuBar::HandleEvent(Event& event) {
    Application* app = application();
    if (app == nullptr) return false;
    if (event.kind == Event::Kind::Key) {
        if (event.IsKey(kKeyF10)) {
            if (!CommandEnabled(cmMenu)) return false;
            app->PostCommand(cmMenu);
            return true;
        }
        // An Alt+letter that no title claims falls through to the item keys below.
        if (const char alt = AltLetter(event.key); alt != 0 && CommandEnabled(cmMenu)) {
            for (int t = 0; t < static_cast<int>(menus_.size()); ++t) {
                if (HotLetter(menus_[t].label) == alt) {
                    if (const std::optional<Command> c = Execute(t, true)) app->PostCommand(*c);
                    return true;
                }
            }
        }
        for (const Menu& menu : menus_) {
            for (const MenuItem& item : menu.items) {
                // Skipping disabled items lets a later enabled item with the same key still
                // receive it.
                if (item.label.empty() || !ItemEnabled(item)) continue;
                if (KeyMatches(event.key, item.key) || KeyMatches(event.key, item.altKey)) {
                    app->PostCommand(item.command);
                    return true;
                }
            }
        }
        return false;
    }
    if (event.kind == Event::Kind::MouseDown && CommandEnabled(cmMenu)) {
        const int t = TitleAt(event.mouse.x);
        // A press on a blank part of the bar is consumed without opening anything.
        if (t < 0) return true;
        if (const std::optional<Command> c = Execute(t, true, &event)) app->PostCommand(*c);
        return true;
    }
    return false;
}

}  // namespace zeb::tui
