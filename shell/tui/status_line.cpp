// status_line.cpp — the status line.
#include "shell/tui/status_line.h"

#include "shell/tui/application.h"

namespace zeb::tui {

StatusLine::StatusLine(Rect bounds, std::vector<StatusDef> defs)
    : View(bounds), defs_(std::move(defs)) {}

const StatusDef* StatusLine::currentDef() const {
    const Application* app = application();
    const uint16_t context = app != nullptr ? app->currentHelpContext() : 0;
    for (const StatusDef& d : defs_)
        if (context >= d.fromContext && context <= d.toContext) return &d;
    return nullptr;
}

void StatusLine::draw(Canvas& canvas) {
    const uint8_t normal = colour(Role::StatusNormal);
    canvas.fill(0, 0, width(), 1, ' ', normal);
    const StatusDef* def = currentDef();
    if (def == nullptr) return;
    if (def->items.empty()) {
        canvas.text(1, 0, def->hint, normal, width() - 1);
        return;
    }
    int x = 0;
    for (const StatusItem& item : def->items) {
        const bool on = commandEnabled(item.command);
        const uint8_t attr = on ? normal : colour(Role::StatusDisabled);
        const uint8_t hot = on ? colour(Role::StatusShortcut) : attr;
        canvas.hotText(x + 1, 0, item.text, attr, hot);
        x += hotTextWidth(item.text) + 2;
    }
}

const StatusItem* StatusLine::itemAt(int screenX) const {
    const StatusDef* def = currentDef();
    if (def == nullptr) return nullptr;
    int x = screenOrigin().x;
    for (const StatusItem& item : def->items) {
        const int w = hotTextWidth(item.text) + 2;
        if (screenX >= x && screenX < x + w) return &item;
        x += w;
    }
    return nullptr;
}

bool StatusLine::handleEvent(Event& event) {
    Application* app = application();
    if (app == nullptr) return false;
    if (event.kind == Event::Kind::Key) {
        const StatusDef* def = currentDef();
        if (def == nullptr) return false;
        for (const StatusItem& item : def->items) {
            if (keyMatches(event.key, item.key) && commandEnabled(item.command)) {
                app->postCommand(item.command);
                return true;
            }
        }
        return false;
    }
    if (event.kind == Event::Kind::MouseDown) {
        const StatusItem* item = itemAt(event.mouse.x);
        if (item != nullptr && commandEnabled(item->command)) app->postCommand(item->command);
        return true;
    }
    return event.isMouse();
}

}  // namespace zeb::tui
