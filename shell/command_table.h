// command_table.h — the shell's commands: numbers, menu labels, key texts, keys, help contexts.
//
// One row per command; the menu bar, the status line and the tests read these tables. Texts are
// code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zeb {

using Command = uint16_t;

constexpr Command cmAddToArchive = 100;
constexpr Command cmMakeMva = 101;
constexpr Command cmMakeSea = 102;
constexpr Command cmFreshen = 103;
constexpr Command cmUpdate = 104;
constexpr Command cmChangeDir = 105;
constexpr Command cmDeleteInArchive = 106;
constexpr Command cmExtract = 107;
constexpr Command cmViewComment = 108;
constexpr Command cmEditComment = 109;
constexpr Command cmOpenArchive = 111;
constexpr Command cmCloseArchive = 112;
constexpr Command cmPassword = 113;
constexpr Command cmExtractWithPath = 114;
constexpr Command cmCommentFromFile = 115;
constexpr Command cmExitShell = 116;
constexpr Command cmSelectAllFiles = 117;
constexpr Command cmSelectWildcards = 118;
constexpr Command cmUnselectAll = 119;
constexpr Command cmSelectAllWithDirs = 123;
constexpr Command cmPreferences = 125;
constexpr Command cmPrintArchive = 128;
constexpr Command cmPrintComment = 129;
constexpr Command cmPrintDirectory = 130;
constexpr Command cmCopyFiles = 132;
constexpr Command cmDeleteFiles = 133;
constexpr Command cmDownDir = 134;
constexpr Command cmUpDir = 135;
constexpr Command cmHelp = 136;
constexpr Command cmToggleSelect = 138;
constexpr Command cmCloseView = 139;
constexpr Command cmExtractMva = 140;
constexpr Command cmSelectFromTo = 141;
constexpr Command cmSelectBefore = 142;
constexpr Command cmSelectAfter = 143;
constexpr Command cmSelectToBottom = 144;
constexpr Command cmSelectToTop = 145;
constexpr Command cmSort = 146;
constexpr Command cmSelectAndNext = 147;
constexpr Command cmTest = 148;
constexpr Command cmViewFile = 149;
constexpr Command cmEditFile = 150;
constexpr Command cmSaveSettings = 151;
constexpr Command cmFileMask = 152;
constexpr Command cmSelectToday = 153;

// Commands of the framework that the status line issues.
constexpr Command kMenuCommand = 3;         // F10: open the menu bar
constexpr Command kEditorSaveCommand = 32;  // F2 in an editor window

// Help contexts of the windows that change the status line.
constexpr uint16_t kViewerHelpContext = 138;
constexpr uint16_t kEditorHelpContext = 150;

// A PC key: character code, scan code, and whether Shift must be held (Shift+Ins). A scan code
// of 0 means no key.
struct KeySpec {
    uint8_t code = 0;
    uint8_t scan = 0;
    bool shift = false;
    bool operator==(const KeySpec&) const = default;
};

inline constexpr KeySpec kNoKey{};
inline constexpr KeySpec kKeyEsc{27, 0x01};
inline constexpr KeySpec kKeyEnter{13, 0x1C};
inline constexpr KeySpec kKeyIns{0, 0x52};
inline constexpr KeySpec kKeyShiftIns{0, 0x52, true};
inline constexpr KeySpec kKeyAltX{0, 0x2D};
inline constexpr KeySpec kKeyGrayPlus{'+', 0x4E};
inline constexpr KeySpec kKeyGrayMinus{'-', 0x4A};
constexpr KeySpec FKey(int n) { return {0, static_cast<uint8_t>(0x3A + n)}; }       // F1-F10
constexpr KeySpec ShiftFKey(int n) { return {0, static_cast<uint8_t>(0x53 + n)}; }  // Shift+F
constexpr KeySpec CtrlFKey(int n) { return {0, static_cast<uint8_t>(0x5D + n)}; }   // Ctrl+F
constexpr KeySpec AltFKey(int n) { return {0, static_cast<uint8_t>(0x67 + n)}; }    // Alt+F

// Who handles a command: the application, or the focused directory or archive window.
enum class Handler { App, Dir, Arch, DirArch };

struct CommandRow {
    Command number;
    std::string_view name;
    std::string_view label;    // menu label, or the status-line text for status-line commands
    std::string_view keyText;  // shown beside the menu item; empty when none
    KeySpec key;
    uint16_t helpContext;  // 0 for the status-line commands
    Handler handler;
};

std::span<const CommandRow> CommandTable();
// The row of a command number, or nothing for numbers no menu item or key issues.
const CommandRow* FindCommand(Command number);

// A submenu of the menu bar: label, help context and its items in order.
struct MenuSpec {
    std::string_view label;
    uint16_t helpContext;
    std::span<const Command> items;
};
std::span<const MenuSpec> MenuBarSpec();
// The label of a command inside a submenu (the table's label).
std::string_view MenuItemLabel(Command number);

// A key of the status line.
struct StatusKey {
    std::string_view text;
    KeySpec key;
    Command command;
};
// The keys of the status line for a help context: 0 (every window and dialog), 138 (viewer),
// 150 (editor); empty for every other context.
std::span<const StatusKey> StatusKeys(uint16_t helpContext);
// The hint shown for a help context without keys; nothing when none is defined (the line is
// then empty).
std::optional<std::string_view> StatusHint(uint16_t helpContext);

// The command sets that switch with the mode.
std::span<const Command> DirectoryCommands();
std::span<const Command> ArchiveCommands();

}  // namespace zeb
