// status_line.h — the bottom row: keys with texts, or one hint, following the help context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/tui/view.h"

namespace zeb::tui {

struct StatusItem {
    StatusItem(std::string itemText, Key itemKey, Command itemCommand)
        : text(std::move(itemText)), key(itemKey), command(itemCommand) {}
    std::string text;  // "~F1~ Hilfe": the marked part is highlighted
    Key key;
    Command command = 0;
};

// What the status line shows for the help contexts fromContext..toContext: its keys, or (when
// it has no keys) the hint text.
struct StatusDef {
    StatusDef(uint16_t first, uint16_t last, std::vector<StatusItem> keys,
              std::string hintText = {})
        : fromContext(first), toContext(last), items(std::move(keys)), hint(std::move(hintText)) {}
    uint16_t fromContext = 0, toContext = 0;
    std::vector<StatusItem> items;
    std::string hint;
};

// The first definition whose range holds the current help context wins; none leaves the line
// empty. Pressing an item's key or clicking its text posts its command (when enabled).
class StatusLine : public View {
  public:
    StatusLine(Rect bounds, std::vector<StatusDef> defs);

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;

    const StatusDef* CurrentDef() const;  // for the application's help context
    std::vector<StatusDef>& Defs() { return defs_; }

  private:
    const StatusItem* ItemAt(int screenX) const;
    std::vector<StatusDef> defs_;
};

}  // namespace zeb::tui
