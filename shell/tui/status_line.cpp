// status_line.cpp — the status line.
#include "shell/tui/status_line.h"

#include "shell/tui/application.h"

namespace zeb::tui {

// Draws a one-row bar chosen by the application's current help context and turns keys and clicks
// on it into commands. Drawing, key presses and clicks each look up the matching definition
// afresh, so the bar follows the focus without being told of a change. A hit runs nothing itself:
// the command is posted to the application, provided it is enabled.
StatusLine::StatusLine(Rect bounds, std::vector<StatusDef> defs)
    : View(bounds), defs_(std::move(defs)) {}

// The first match wins, so a narrow range must stand before a wide one that covers it. Without an
// application the context counts as 0.
const StatusDef* StatusLine::CurrentDef() const {
    const Application* app = application();
    const uint16_t context = app != nullptr ? app->CurrentHelpContext() : 0;
    for (const StatusDef& d : defs_)
        if (context >= d.fromContext && context <= d.toContext) return &d;
    return nullptr;
}

void StatusLine::Draw(Canvas& canvas) {
    const uint8_t normal = Colour(Role::StatusNormal);
    canvas.fill(0, 0, Width(), 1, ' ', normal);
    const StatusDef* def = CurrentDef();
    if (def == nullptr) return;
    if (def->items.empty()) {
        canvas.Text(1, 0, def->hint, normal, Width() - 1);
        return;
    }
    int x = 0;
    for (const StatusItem& item : def->items) {
        const bool on = CommandEnabled(item.command);
        const uint8_t attr = on ? normal : Colour(Role::StatusDisabled);
        const uint8_t hot = on ? Colour(Role::StatusShortcut) : attr;
        canvas.HotText(x + 1, 0, item.text, attr, hot);
        // One blank on each side: a text 8 cells wide takes 10. ItemAt must add up the same
        // widths, or clicks would hit the wrong item.
        x += HotTextWidth(item.text) + 2;
    }
}

const StatusItem* StatusLine::ItemAt(int screenX) const {
    const StatusDef* def = CurrentDef();
    if (def == nullptr) return nullptr;
    int x = screenOrigin().x;
    for (const StatusItem& item : def->items) {
        const int w = HotTextWidth(item.text) + 2;
        if (screenX >= x && screenX < x + w) return &item;
        x += w;
    }
    return nullptr;
}

bool StatusLine::HandleEvent(Event& event) {
    Application* app = application();
    if (app == nullptr) return false;
    if (event.kind == Event::Kind::Key) {
        const StatusDef* def = CurrentDef();
        if (def == nullptr) return false;
        for (const StatusItem& item : def->items) {
            if (KeyMatches(event.key, item.key) && CommandEnabled(item.command)) {
                app->PostCommand(item.command);
                return true;
            }
        }
        return false;
    }
    if (event.kind == Event::Kind::MouseDown) {
        const StatusItem* item = ItemAt(event.mouse.x);
        if (item != nullptr && CommandEnabled(item->command)) app->PostCommand(item->command);
        // The click is used up even beside the items or on a disabled one.
        return true;
    }
    return event.IsMouse();
}

}  // namespace zeb::tui
