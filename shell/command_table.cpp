// command_table.cpp — the command rows, the menu tree, the status-line keys and hints.
#include "shell/command_table.h"

#include <array>

namespace zeb {
namespace {

using H = Handler;

// clang-format off
constexpr std::array kCommands = {
    CommandRow{100, "cmAddToArchive", "~A~dd to archive", "F2", FKey(2), 102, H::App},
    CommandRow{101, "cmMakeMva", "~M~VA", "Alt+F2", AltFKey(2), 103, H::App},
    CommandRow{102, "cmMakeSea", "~S~EA", "Alt+F3", AltFKey(3), 104, H::App},
    CommandRow{103, "cmFreshen", "~F~reshen in archive", "F3", FKey(3), 105, H::App},
    CommandRow{104, "cmUpdate", "~U~pdate in arcive", "  F4", FKey(4), 106, H::App},
    CommandRow{105, "cmChangeDir", "~C~hange dir...", "F5", FKey(5), 107, H::App},
    CommandRow{106, "cmDeleteInArchive", "~D~elete in Archiv", "Ctrl+F5", CtrlFKey(5), 109, H::Arch},
    CommandRow{107, "cmExtract", "~E~ntpacke Datei(en)", "F6", FKey(6), 110, H::App},
    CommandRow{108, "cmViewComment", "~V~iew", "Alt+F7", AltFKey(7), 111, H::DirArch},
    CommandRow{109, "cmEditComment", "~E~dit", "Alt+F8", AltFKey(8), 112, H::DirArch},
    CommandRow{111, "cmOpenArchive", "~Ins~ Zeige Archiv ", "", kKeyIns, 0, H::App},
    CommandRow{112, "cmCloseArchive", "~Shift+Ins~ Archiv zu", "", kKeyShiftIns, 0, H::App},
    CommandRow{113, "cmPassword", "Pass~w~ord", "", kNoKey, 116, H::App},
    CommandRow{114, "cmExtractWithPath", "E~n~tpacke mit Pfad", "F7", FKey(7), 117, H::App},
    CommandRow{115, "cmCommentFromFile", "From ~f~ile", "", kNoKey, 118, H::App},
    CommandRow{116, "cmExitShell", "~Alt+X~ Exit", "", kKeyAltX, 0, H::App},
    CommandRow{117, "cmSelectAllFiles", "~A~ll files", "F9", FKey(9), 120, H::DirArch},
    CommandRow{118, "cmSelectWildcards", "Per ~w~ildcards", "Ctrl+F9", CtrlFKey(9), 121, H::DirArch},
    CommandRow{119, "cmUnselectAll", "~U~nselect all", "Alt+F9", AltFKey(9), 122, H::DirArch},
    CommandRow{123, "cmSelectAllWithDirs", "All files & ~d~irectories", "Shift+F9", ShiftFKey(9), 124, H::Dir},
    CommandRow{125, "cmPreferences", "~P~references", "", kNoKey, 125, H::App},
    CommandRow{128, "cmPrintArchive", "~A~rchive contents", "Ctrl+F6", CtrlFKey(6), 128, H::Arch},
    CommandRow{129, "cmPrintComment", "~C~omment", "Ctrl+F7", CtrlFKey(7), 129, H::DirArch},
    CommandRow{130, "cmPrintDirectory", "~D~irectory contents", "Ctrl+F8", CtrlFKey(8), 130, H::Dir},
    CommandRow{132, "cmCopyFiles", "C~o~py", "Alt+F4", AltFKey(4), 132, H::Dir},
    CommandRow{133, "cmDeleteFiles", "~D~elete", "Alt+F5", AltFKey(5), 133, H::Dir},
    CommandRow{134, "cmDownDir", "Do~w~n dir...", "Gray +", kKeyGrayPlus, 135, H::Dir},
    CommandRow{135, "cmUpDir", "U~p~ dir...", "Gray -", kKeyGrayMinus, 136, H::Dir},
    CommandRow{136, "cmHelp", "~F1~ Hilfe", "", FKey(1), 0, H::App},
    CommandRow{138, "cmToggleSelect", "Select/Unselect focused", "Space Bar", kNoKey, 137, H::DirArch},
    CommandRow{139, "cmCloseView", "~Esc~ Schlie\xE1" "en", "", kKeyEsc, 0, H::App},
    CommandRow{140, "cmExtractMva", "Entpacke ~M~VA", "F8", FKey(8), 139, H::App},
    CommandRow{141, "cmSelectFromTo", "~F~rom ... to ...", "", kNoKey, 140, H::DirArch},
    CommandRow{142, "cmSelectBefore", "~B~efore ... ", "", kNoKey, 141, H::DirArch},
    CommandRow{143, "cmSelectAfter", "Afte~r~ ... ", "", kNoKey, 142, H::DirArch},
    CommandRow{144, "cmSelectToBottom", "All to the botto~m~ ", "Shift+F5", ShiftFKey(5), 143, H::DirArch},
    CommandRow{145, "cmSelectToTop", "All to the ~t~op", "Shift+F6", ShiftFKey(6), 144, H::DirArch},
    CommandRow{146, "cmSort", "~S~ort", "", kNoKey, 145, H::App},
    CommandRow{147, "cmSelectAndNext", "Select focused & go next", "Enter", kKeyEnter, 146, H::DirArch},
    CommandRow{148, "cmTest", "~T~est integrity", "Alt+F6", AltFKey(6), 147, H::App},
    CommandRow{149, "cmViewFile", "~V~iew", "Shift+F7", ShiftFKey(7), 148, H::Dir},
    CommandRow{150, "cmEditFile", "~E~dit", "Shift+F8", ShiftFKey(8), 149, H::Dir},
    CommandRow{151, "cmSaveSettings", "S~a~ve", "", kNoKey, 151, H::App},
    CommandRow{152, "cmFileMask", "~F~ilemask", "Ctrl+F2", CtrlFKey(2), 152, H::Dir},
    CommandRow{153, "cmSelectToday", "T~o~day", "Shift+F4", ShiftFKey(4), 153, H::DirArch},
};

// The order here is the menu's order, not that of the command numbers. Each entry needs a row in
// kCommands, which supplies label and key. The size is fixed: an entry removed without lowering
// the 12 leaves a 0 at the end, for which FindCommand returns null.
constexpr std::array<Command, 12> kDateiItems = {
    cmAddToArchive, cmFreshen, cmUpdate, cmMakeMva, cmMakeSea, cmCopyFiles, cmDeleteFiles,
    cmViewFile, cmEditFile, cmChangeDir, cmDownDir, cmUpDir};
// The letters between tildes pick an item once its menu is open, so they must differ within one
// menu: here E, N, M, D and T.
constexpr std::array<Command, 5> kArchivItems = {
    cmExtract, cmExtractWithPath, cmExtractMva, cmDeleteInArchive, cmTest};
// The first two items have no tildes in their labels and so no letter; the other ten use A, D, W,
// U, F, B, R, O, M and T.
constexpr std::array<Command, 12> kSelectItems = {
    cmToggleSelect, cmSelectAndNext, cmSelectAllFiles, cmSelectAllWithDirs, cmSelectWildcards,
    cmUnselectAll, cmSelectFromTo, cmSelectBefore, cmSelectAfter, cmSelectToday,
    cmSelectToBottom, cmSelectToTop};
// V and E also stand for cmViewFile and cmEditFile in the first menu. That works because a letter
// counts only in the open menu.
constexpr std::array<Command, 3> kCommentItems = {cmViewComment, cmEditComment, cmCommentFromFile};
constexpr std::array<Command, 5> kOptionsItems = {
    cmPreferences, cmSort, cmPassword, cmFileMask, cmSaveSettings};
constexpr std::array<Command, 3> kPrintItems = {cmPrintArchive, cmPrintComment, cmPrintDirectory};

// The title letters D, A, S, C, O and P open the menus with Alt and must differ from one another.
// The number is a help context for StatusHint: 100 finds the hint about the selected files. 0 is
// the context of the main keys, for which StatusHint gives no text. The item lists differ in
// length and are viewed, not copied, so they must live as long as this table.
constexpr std::array kMenuBar = {
    MenuSpec{"~D~atei", 100, kDateiItems},
    MenuSpec{"~A~rchiv", 101, kArchivItems},
    MenuSpec{"~S~elect", 123, kSelectItems},
    MenuSpec{"~C~omment", 108, kCommentItems},
    MenuSpec{"~O~ptions", 0, kOptionsItems},
    MenuSpec{"~P~rint", 0, kPrintItems},
};

// These keys work without a menu: help, exit, open and close archive are in no item list above, so
// removing one here leaves its key in kCommands unbound. F10 is the reverse case, a key with no
// row in kCommands. Texts and keys of the other four repeat their rows and must be changed in both
// places.
constexpr std::array kMainKeys = {
    StatusKey{"~F1~ Hilfe", FKey(1), cmHelp},
    StatusKey{"~Alt+X~ Exit", kKeyAltX, cmExitShell},
    StatusKey{"~F10~ Men\x81", FKey(10), kMenuCommand},
    StatusKey{"~Ins~ Zeige Archiv ", kKeyIns, cmOpenArchive},
    StatusKey{"~Shift+Ins~ Archiv zu", kKeyShiftIns, cmCloseArchive},
};
// The literal is split because a hex escape takes in every hex digit that follows: the e of "en"
// would become part of \xE1.
constexpr std::array kViewerKeys = {
    StatusKey{"~Esc~ Schlie\xE1" "en", kKeyEsc, cmCloseView},
};
// F2 is also the key of cmAddToArchive. In the editor's context it means save, which relies on the
// other command being disabled while the editor is open.
constexpr std::array kEditorKeys = {
    StatusKey{"~Esc~ Schlie\xE1" "en", kKeyEsc, cmCloseView},
    StatusKey{"~F2~ Speichern", FKey(2), kEditorSaveCommand},
};

struct HintRow {
    // A help context, not a command number. The two ranges overlap: command 104 is cmUpdate with
    // context 106, while context 104 belongs to cmMakeSea.
    uint16_t helpContext;
    // Views a string literal, so the text StatusHint hands out stays valid for the whole run.
    std::string_view text;
};
// Looked up by context, so gaps are allowed and the order is only for the reader; of two rows with
// one context the first would win. The texts hold one byte per character, not UTF-8. A literal
// must be split where a hex digit follows an escape, as in row 146 before "chste"; "\x84lter"
// needs no split, since l is no hex digit.
constexpr std::array kHints = {
    HintRow{100, "Bearbeiten aller gew\x84hlten Dateien im Verzeichnis."},
    HintRow{101, "Bearbeiten der komprimierten Dateien im Archiv"},
    HintRow{102, "Hinzuf\x81gen der gew\x84hlten Datei ins Archiv "},
    HintRow{103, "Erstelle Multiple Volume Archive (MVA) auf Laufwerk A oder B"},
    HintRow{104, "Erstelle Selbstentpackendes Archiv (SEA)"},
    HintRow{105, "Updated Dateien im Archiv die \x84lter als die gew\x84hlten sind"},
    HintRow{106, "Updated \x84ltere Dateien im Archiv und f\x81gt neue Dateien hinzu"},
    HintRow{107, "Wechselt jetztiges Laufwerk/Verzeichnis"},
    HintRow{108, "Bearbeitet Kommentar aus der unterlegten Datei im Archiv"},
    HintRow{109, "Wechselt Laufwerk/Verzeichnis"},
    HintRow{110, "Entpackt selektierte Dateien aus einem Archiv in das angegebene Verzeichnis"},
    HintRow{111, "Ansehen des Kommentares der Datei im Archiv"},
    HintRow{112, "Editiert den Kommentar der Datei im Archiv"},
    HintRow{113, "Schlie\xE1t Kommentarfenster oder das Editierfenster"},
    HintRow{116, "Setzt/L\x94scht Passw\x94rter in Archiven"},
    HintRow{117, "Entpackt selektierte Dateien aus einem Archiv mit gesamten Pfad"},
    HintRow{118, "Liest Archivkommentar aus einer Textdatei"},
    HintRow{120, "Alle Dateien w\x84hlen"},
    HintRow{121, "Markiere Dateien per wildcard"},
    HintRow{122, "Entmarkiere alle Dateien und Verzeichnisse"},
    HintRow{124, "Markiere alle Dateien und Verzeichnisse "},
    HintRow{125, "Einstellen der Komprimierungsmethode, Dateityp usw."},
    HintRow{126, "W\x84hlt den Typ der zu bearbeitenden Datei - versteckt/system"},
    HintRow{128, "Druckt Archivinhalt - den Sie im Archivfenster sehen "},
    HintRow{129, "Druckt Kommentar der Datei im Archiv "},
    HintRow{130, "Druckt Verzeichnisinhalt - den Sie im Verzeichnisfenster sehen "},
    HintRow{131, " "},
    HintRow{132, "Kopiert gew\x84hlte Datei(en) auf einem anderen Laufwerk/Verzeichnis"},
    HintRow{133, "L\x94sche markierte Datei(en)"},
    HintRow{135, "Verzeichnis tiefer."},
    HintRow{136, "Geht ein Verzeichnis h\x94her."},
    HintRow{137, "Markiere/Entmarkiere Dateien"},
    HintRow{139, "Entpackt alle Dateien aus dem im Verzeichnisfenster unterlegten Mehrfach Volume Archivs-MVA"},
    HintRow{140, "Markiert alle Dateien von einem bestimmten Datum bis zu einem anderen"},
    HintRow{141, "Markiert alle Dateien vor einem bestimmten Datum"},
    HintRow{142, "Markiert alle Dateien nach einem bestimmten Datum"},
    HintRow{143, "Markiert alle Dateien unterhalb der Datei"},
    HintRow{144, "Markiert alle Dateien oberhalb der Datei"},
    HintRow{145, "W\x84hlt die Dateisortierungsart und Methode"},
    HintRow{146, "Markiert/Entmarkiert die Datei n\x84" "chste Datei"},
    HintRow{147, "Testet Intgrit\x84t von Archiven - entpackt Dateien in den Speicher"},
    HintRow{148, "Zeige Textdatei"},
    HintRow{149, "Editiere Textdatei"},
    HintRow{151, "Speichert alle Einstellungen in die Datei ZEB.CNF"},
    HintRow{152, "Setzt die Dateimaske f\x81r die Dateien im Verzeichnisfenster"},
};
// clang-format on

constexpr std::array<Command, 18> kDirectoryCommands = {
    100, 101, 102, 103, 104, 105, 111, 115, 123, 130, 132, 133, 134, 135, 140, 149, 150, 152};
// Together with the list above, this covers the rows handled by H::Dir or H::Arch alone, plus some
// H::App rows such as 112. Rows marked H::DirArch are in neither list. Nothing derives these
// numbers from the handler column, so a new row must be added here by hand.
constexpr std::array<Command, 3> kArchiveCommands = {106, 112, 128};

}  // namespace

// The span and the rows behind it are constant data, so callers may keep pointers to them.
std::span<const CommandRow> CommandTable() { return kCommands; }

// A plain search from the top; with a number used twice, the later row could not be found.
const CommandRow* FindCommand(Command number) {
    for (const CommandRow& row : kCommands) {
        if (row.number == number) return &row;
    }
    // Numbers have gaps: 110, for example, has no row and gives null, so a caller must check
    // unless its number is known to be in the table.
    return nullptr;
}

std::span<const MenuSpec> MenuBarSpec() { return kMenuBar; }

// The tildes stay in the label. Labels are not unique, 108 and 149 both give "~V~iew", so a label
// cannot stand for its command.
std::string_view MenuItemLabel(Command number) {
    const CommandRow* row = FindCommand(number);
    // An unknown number gives an empty view instead of a null row being read.
    return row == nullptr ? std::string_view{} : row->label;
}

std::span<const StatusKey> StatusKeys(uint16_t helpContext) {
    switch (helpContext) {
        case 0:
            // Context 0, with no special window or menu item in front, gets the general keys.
            return kMainKeys;
        case kViewerHelpContext:
            return kViewerKeys;
        case kEditorHelpContext:
            return kEditorKeys;
        default:
            // No keys of its own: the empty span is what tells StatusHint to look for a text
            // instead.
            return {};
    }
}

std::optional<std::string_view> StatusHint(uint16_t helpContext) {
    // Keys win over hints, so a hint row for context 0, the viewer or the editor would never be
    // reached. For 102 the span is empty and the search goes on to the row with 102.
    if (!StatusKeys(helpContext).empty()) return std::nullopt;
    for (const HintRow& hint : kHints) {
        if (hint.helpContext == helpContext) return hint.text;
    }
    // Differs from a blank hint: context 131 returns a text of one space, context 114 has no row
    // and returns nothing.
    return std::nullopt;
}

// Includes commands handled by H::App, such as 100 to 105, so it cannot be replaced by a filter on
// H::Dir.
std::span<const Command> DirectoryCommands() { return kDirectoryCommands; }
std::span<const Command> ArchiveCommands() { return kArchiveCommands; }

}  // namespace zeb
