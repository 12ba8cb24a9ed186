// menu.h — the menu bar on the top row with its drop-down submenus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/tui/view.h"

namespace zeb::tui {

// An item of a submenu. An empty label is a separator line. The key text is shown
// right-aligned; key (and altKey) issue the command from anywhere outside a modal view.
struct MenuItem {
    MenuItem() = default;  // a separator
    MenuItem(std::string itemLabel, Command itemCommand, std::string itemKeyText = {},
             Key itemKey = {}, uint16_t itemHelpContext = 0, Key itemAltKey = {})
        : label(std::move(itemLabel)),
          command(itemCommand),
          keyText(std::move(itemKeyText)),
          key(itemKey),
          helpContext(itemHelpContext),
          altKey(itemAltKey) {}
    std::string label;  // hot letter marked "~X~"
    Command command = 0;
    std::string keyText;  // "F2", "Alt+F2", "Gray +"
    Key key;
    uint16_t helpContext = 0;
    Key altKey;  // a second key for the same command (terminals lacking the first)
};

struct Menu {
    std::string label;  // "~D~atei"
    uint16_t helpContext = 0;
    std::vector<MenuItem> items;
};

// F10 (cmMenu) highlights the first title; Left/Right move between titles, Down or Enter drops
// the submenu, Up/Down move between items (disabled ones too: they show dimmed and their help
// context shows), Enter or the item's hot letter chooses an enabled item, Alt+letter drops that
// title's submenu, Esc or F10 closes. A chosen command is posted to the application.
class MenuBar : public View {
  public:
    MenuBar(Rect bounds, std::vector<Menu> menus);

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;

    // Runs the menu until an item is chosen or the menu closes. openIndex: the title to
    // highlight; dropped: whether its submenu is open at once. Returns the chosen command.
    std::optional<Command> Execute(int openIndex, bool dropped, const Event* mouseStart = nullptr);

    const std::vector<Menu>& Menus() const { return menus_; }
    std::vector<Menu>& Menus() { return menus_; }
    // While the menu runs: the highlighted title and item (-1 none), for tests and drawing.
    int ActiveTitle() const { return title_; }
    int ActiveItem() const { return item_; }
    bool Dropped() const { return dropped_; }
    // Screen rectangle of the dropped submenu box (frame included).
    Rect SubmenuBox(int titleIndex) const;
    // Screen column where a title's text begins (its leading blank).
    int TitleColumn(int titleIndex) const;
    // Draws the dropped submenu over everything (the application calls it while running).
    void DrawDropDown(Canvas& screen) const;

  private:
    // One event of the running menu: sets chosen and done when an item is picked or the menu
    // closes. Returns false for an event that is neither key nor mouse.
    bool HandleMenuEvent(const Event& event, std::optional<Command>& chosen, bool& done);
    void HandleMenuKey(const Event& event, std::optional<Command>& chosen, bool& done);
    void HandleMenuMouse(const Event& event, std::optional<Command>& chosen, bool& done);
    // Picks an item of the open title unless it is disabled.
    void ChooseItem(int item, std::optional<Command>& chosen, bool& done) const;
    // Drops the first title whose hot letter is letter; nothing when none has it.
    void DropTitleWithHotLetter(char letter);
    // Highlights and picks the first item of the dropped title whose hot letter is letter.
    void ChooseItemWithHotLetter(char letter, std::optional<Command>& chosen, bool& done);
    int TitleAt(int screenX) const;
    void SetHighlight(int title, int item);
    int FirstItem(int title) const;
    int StepItem(int title, int item, int step) const;

    std::vector<Menu> menus_;
    int title_ = -1;
    int item_ = -1;
    bool dropped_ = false;
    bool running_ = false;
};

}  // namespace zeb::tui
