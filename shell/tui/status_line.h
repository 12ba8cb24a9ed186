// status_line.h — the bottom row: keys with texts, or one hint, following the help context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/tui/view.h"

namespace zeb::tui {

struct StatusItem {
    StatusItem(std::string text, Key key, Command command)
        : text(std::move(text)), key(key), command(command) {}
    std::string text;  // "~F1~ Hilfe": the marked part is highlighted
    Key key;
    Command command = 0;
};

// What the status line shows for the help contexts fromContext..toContext: its keys, or (when
// it has no keys) the hint text.
struct StatusDef {
    StatusDef(uint16_t fromContext, uint16_t toContext, std::vector<StatusItem> items,
              std::string hint = {})
        : fromContext(fromContext), toContext(toContext), items(std::move(items)),
          hint(std::move(hint)) {}
    uint16_t fromContext = 0, toContext = 0;
    std::vector<StatusItem> items;
    std::string hint;
};

// The first definition whose range holds the current help context wins; none leaves the line
// empty. Pressing an item's key or clicking its text posts its command (when enabled).
class StatusLine : public View {
public:
    StatusLine(Rect bounds, std::vector<StatusDef> defs);

    void draw(Canvas& canvas) override;
    bool handleEvent(Event& event) override;

    const StatusDef* currentDef() const;  // for the application's help context
    std::vector<StatusDef>& defs() { return defs_; }

private:
    const StatusItem* itemAt(int screenX) const;
    std::vector<StatusDef> defs_;
};

}  // namespace zeb::tui
