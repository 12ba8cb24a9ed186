// command_table_test.cpp — menu tree, status-line keys and hints, command sets.
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "os/codepage.h"

namespace zeb {
namespace {

// Pins the command tables to exact values: numbers, keys, menu order, status-line texts and the
// command sets. The tests go through the public accessors and join the tables by command number,
// while hints are looked up by help context. The tables hold code page 437 bytes, so expected
// texts with umlauts are written as UTF-8 and converted by this helper before comparing. A text
// that cannot be converted becomes "?" and so fails its comparison.
std::string Cp437(std::string_view utf8) { return os::Utf8ToCp437(utf8).value_or("?"); }

TEST(CommandTable, NumbersAreUniqueAndUnlistedNumbersAreIssuedByNothing) {
    std::set<Command> numbers;
    // insert() reports false in second when the number is already in the set, so a duplicate row
    // fails here.
    for (const CommandRow& row : CommandTable()) EXPECT_TRUE(numbers.insert(row.number).second);
    // The numbers 100 to 153 are 54 values; 45 have a cm constant and the nine listed below are
    // the gaps. A new command changes this count and, if it fills a gap, the list too.
    EXPECT_EQ(numbers.size(), 45u);
    for (Command unlisted :
         std::initializer_list<Command>{110, 120, 121, 122, 124, 126, 127, 131, 137}) {
        SCOPED_TRACE(unlisted);
        EXPECT_EQ(FindCommand(unlisted), nullptr);
    }
    // Menus hold bare command numbers and take their labels from the table, so an item without a
    // row would have no label to show.
    for (const MenuSpec& menu : MenuBarSpec()) {
        for (Command item : menu.items) EXPECT_NE(FindCommand(item), nullptr);
    }
}

TEST(CommandTable, KeysAreDistinctWhereTheyExist) {
    std::vector<KeySpec> keys;
    for (const CommandRow& row : CommandTable()) {
        // Rows without a key share the value kNoKey and would otherwise be reported as duplicates
        // of one another.
        if (row.key == kNoKey) continue;
        // KeySpec offers equality but no ordering, hence the linear search through a vector
        // instead of a set.
        for (const KeySpec& other : keys) EXPECT_FALSE(other == row.key) << row.name;
        keys.push_back(row.key);
    }
    // Ins and Shift+Ins have the same scan code 0x52; the shift flag alone tells closing from
    // opening.
    EXPECT_EQ(FindCommand(cmCloseArchive)->key, (KeySpec{0, 0x52, true}));
    EXPECT_EQ(FindCommand(cmOpenArchive)->key, (KeySpec{0, 0x52, false}));
    // ShiftFKey(4) is 0x53 + 4 = 0x57; the next three rows follow in the same way, for example
    // AltFKey(6) = 0x67 + 6 = 0x6D.
    EXPECT_EQ(FindCommand(cmSelectToday)->key, (KeySpec{0, 0x57}));      // Shift+F4
    EXPECT_EQ(FindCommand(cmFileMask)->key, (KeySpec{0, 0x5F}));         // Ctrl+F2
    EXPECT_EQ(FindCommand(cmSelectWildcards)->key, (KeySpec{0, 0x66}));  // Ctrl+F9
    EXPECT_EQ(FindCommand(cmTest)->key, (KeySpec{0, 0x6D}));             // Alt+F6
    EXPECT_EQ(FindCommand(cmDownDir)->key, (KeySpec{'+', 0x4E}));
    // The menu shows a key text although the row binds no key, so keyText must not be taken as
    // proof of a binding.
    EXPECT_EQ(FindCommand(cmToggleSelect)->keyText, "Space Bar");
    EXPECT_EQ(FindCommand(cmToggleSelect)->key, kNoKey);
    EXPECT_EQ(FindCommand(cmUpdate)->keyText, "  F4");
}

TEST(MenuBar, SixSubmenusWithTheirItemsInOrder) {
    const auto menus = MenuBarSpec();
    // An ASSERT, because the loop below indexes six menus and must not run on a shorter span.
    ASSERT_EQ(menus.size(), 6u);
    const struct {
        std::string_view label;
        uint16_t help;
        std::vector<std::string_view> items;
    } expected[] = {
        {"~D~atei",
         100,
         {"~A~dd to archive", "~F~reshen in archive", "~U~pdate in arcive", "~M~VA", "~S~EA",
          "C~o~py", "~D~elete", "~V~iew", "~E~dit", "~C~hange dir...", "Do~w~n dir...",
          "U~p~ dir..."}},
        {"~A~rchiv",
         101,
         {"~E~ntpacke Datei(en)", "E~n~tpacke mit Pfad", "Entpacke ~M~VA", "~D~elete in Archiv",
          "~T~est integrity"}},
        {"~S~elect",
         123,
         {"Select/Unselect focused", "Select focused & go next", "~A~ll files",
          "All files & ~d~irectories", "Per ~w~ildcards", "~U~nselect all", "~F~rom ... to ...",
          "~B~efore ... ", "Afte~r~ ... ", "T~o~day", "All to the botto~m~ ", "All to the ~t~op"}},
        {"~C~omment", 108, {"~V~iew", "~E~dit", "From ~f~ile"}},
        {"~O~ptions", 0, {"~P~references", "~S~ort", "Pass~w~ord", "~F~ilemask", "S~a~ve"}},
        {"~P~rint", 0, {"~A~rchive contents", "~C~omment", "~D~irectory contents"}},
    };
    for (size_t m = 0; m < 6; ++m) {
        SCOPED_TRACE(expected[m].label);
        EXPECT_EQ(menus[m].label, expected[m].label);
        EXPECT_EQ(menus[m].helpContext, expected[m].help);
        ASSERT_EQ(menus[m].items.size(), expected[m].items.size());
        for (size_t i = 0; i < menus[m].items.size(); ++i)
            EXPECT_EQ(MenuItemLabel(menus[m].items[i]), expected[m].items[i]);
    }
    // Labels repeat across menus ("~V~iew" stands in both Datei and Comment), so comparing labels
    // cannot show that the right command sits behind one. These checks compare the numbers.
    EXPECT_EQ(menus[0].items[6], cmDeleteFiles);   // "~D~elete" of Datei
    EXPECT_EQ(menus[3].items[0], cmViewComment);   // "~V~iew" of Comment
    EXPECT_EQ(menus[5].items[1], cmPrintComment);  // "~C~omment" of Print
}

TEST(StatusLine, HintsFollowTheHelpContextNotTheCommand) {
    // The lookup takes the row's help context, which need not equal the command number.
    EXPECT_EQ(StatusHint(FindCommand(cmDeleteInArchive)->helpContext),
              "Wechselt Laufwerk/Verzeichnis");
    EXPECT_EQ(StatusHint(FindCommand(cmChangeDir)->helpContext),
              "Wechselt jetztiges Laufwerk/Verzeichnis");
    EXPECT_EQ(StatusHint(123), std::nullopt);  // the Select submenu
    EXPECT_EQ(StatusHint(FindCommand(cmSelectToday)->helpContext), std::nullopt);
    // A defined hint of one blank is different from no hint at all, which is nullopt as for 123
    // above.
    EXPECT_EQ(StatusHint(131), " ");
    const struct {
        uint16_t context;
        std::string_view utf8;
    } umlauts[] = {
        {102, "Hinzufügen der gewählten Datei ins Archiv "},
        {106, "Updated ältere Dateien im Archiv und fügt neue Dateien hinzu"},
        {113, "Schließt Kommentarfenster oder das Editierfenster"},
        {116, "Setzt/Löscht Passwörter in Archiven"},
        {136, "Geht ein Verzeichnis höher."},
        {146, "Markiert/Entmarkiert die Datei nächste Datei"},
        {147, "Testet Intgrität von Archiven - entpackt Dateien in den Speicher"},
        {152, "Setzt die Dateimaske für die Dateien im Verzeichnisfenster"},
    };
    for (const auto& u : umlauts) {
        SCOPED_TRACE(u.context);
        EXPECT_EQ(StatusHint(u.context), Cp437(u.utf8));
    }
}

TEST(StatusLine, KeysOfTheMainViewerAndEditorContexts) {
    const auto main = StatusKeys(0);
    ASSERT_EQ(main.size(), 5u);
    EXPECT_EQ(main[0].text, "~F1~ Hilfe");
    EXPECT_EQ(main[1].command, cmExitShell);
    EXPECT_EQ(main[2].text, Cp437("~F10~ Menü"));
    EXPECT_EQ(main[2].command, kMenuCommand);
    EXPECT_EQ(main[3].text, "~Ins~ Zeige Archiv ");
    EXPECT_EQ(main[4].text, "~Shift+Ins~ Archiv zu");
    EXPECT_EQ(main[4].key, kKeyShiftIns);
    const auto viewer = StatusKeys(kViewerHelpContext);
    // Stops the test before viewer[0] is read from an empty span.
    ASSERT_EQ(viewer.size(), 1u);
    EXPECT_EQ(viewer[0].text, Cp437("~Esc~ Schließen"));
    const auto editor = StatusKeys(kEditorHelpContext);
    ASSERT_EQ(editor.size(), 2u);
    EXPECT_EQ(editor[1].text, "~F2~ Speichern");
    EXPECT_EQ(editor[1].command, kEditorSaveCommand);
    EXPECT_TRUE(StatusKeys(107).empty());
    // Context 0 has keys but no hint, so keys and hints have to be looked up separately.
    EXPECT_EQ(StatusHint(0), std::nullopt);
}

TEST(CommandSets, DirectoryAndArchiveSetsDoNotOverlap) {
    // begin() and end() come from two separate calls; this works because both spans must view the
    // same table. The set drops duplicates, so 18 counts distinct commands.
    std::set<Command> dir(DirectoryCommands().begin(), DirectoryCommands().end());
    EXPECT_EQ(dir.size(), 18u);
    for (Command c : ArchiveCommands()) EXPECT_EQ(dir.count(c), 0u);
    EXPECT_TRUE(dir.count(cmOpenArchive));
    EXPECT_FALSE(dir.count(cmExtract));  // extract works in both modes
    // Compared as vectors, so the order of the archive commands is fixed too, not just their
    // membership.
    EXPECT_EQ(std::vector<Command>(ArchiveCommands().begin(), ArchiveCommands().end()),
              (std::vector<Command>{cmDeleteInArchive, cmCloseArchive, cmPrintArchive}));
}

}  // namespace
}  // namespace zeb
