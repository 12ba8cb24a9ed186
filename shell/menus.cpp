// menus.cpp — the menu bar and the status line, built from the command table.
#include "shell/menus.h"

#include <string>
#include <vector>

#include "shell/command_table.h"
#include "shell/tui/application.h"

namespace zeb {

// Turns the command table into the widgets at the top and bottom of the screen. Both builders copy
// the table's texts into strings of their own, translate keys with FrameworkKey and hand the
// finished widget to the caller. They share no state, so either can be called first.
static_assert(kMenuCommand == tui::cmMenu && kEditorSaveCommand == tui::cmSave);
static_assert(cmCloseView < 256 && cmSelectToday < 256, "the mode sets can disable every command");

tui::Key FrameworkKey(const KeySpec& key) { return tui::Key{key.code, key.scan, key.shift}; }

std::unique_ptr<tui::MenuBar> BuildMenuBar() {
    std::vector<tui::Menu> menus;
    for (const MenuSpec& spec : MenuBarSpec()) {
        tui::Menu menu{std::string(spec.label), spec.helpContext, {}};
        for (Command number : spec.items) {
            // Each number in a menu needs a row in the command table, because the row is used at
            // once.
            const CommandRow* row = FindCommand(number);
            tui::MenuItem item;
            item.label = std::string(row->label);
            item.command = row->number;
            item.keyText = std::string(row->keyText);
            item.key = FrameworkKey(row->key);
            item.helpContext = row->helpContext;
            // Terminals that send Gray + and Gray - like the main keys: take those too (the
            // directory window takes no text).
            if (row->key == kKeyGrayPlus || row->key == kKeyGrayMinus)
                item.altKey = tui::Key{row->key.code, 0};
            menu.items.push_back(std::move(item));
        }
        menus.push_back(std::move(menu));
    }
    return std::make_unique<tui::MenuBar>(tui::Rect{0, 0, 80, 1}, std::move(menus));
}

std::unique_ptr<tui::StatusLine> BuildStatusLine() {
    std::vector<tui::StatusDef> defs;
    // A definition here covers a single context, so both ends of its range are the same number.
    for (uint16_t context : {uint16_t{0}, kViewerHelpContext, kEditorHelpContext}) {
        tui::StatusDef def{context, context, {}, {}};
        for (const StatusKey& key : StatusKeys(context))
            def.items.push_back({std::string(key.text), FrameworkKey(key.key), key.command});
        defs.push_back(std::move(def));
    }
    // Context 0 is left out and has only its keys from above; a context without a hint adds
    // nothing.
    for (uint16_t context = 1; context < 256; ++context) {
        if (const auto hint = StatusHint(context))
            defs.push_back({context, context, {}, std::string(*hint)});
    }
    return std::make_unique<tui::StatusLine>(tui::Rect{0, 24, 80, 25}, std::move(defs));
}

}  // namespace zeb
