// application_test.cpp — routing of keys and commands, command sets, status line, menu bar.
#include "shell/tui/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "os/codepage.h"
#include "os/screen.h"
#include "shell/tui/menu.h"
#include "shell/tui/scripted_input.h"
#include "shell/tui/status_line.h"
#include "shell/tui/testing/tui_fixture.h"
#include "shell/tui/window.h"

namespace zeb::tui {
namespace {

// Drives an Application through scripted input and checks which views saw each event and what the
// screen shows. The fixture builds a menu bar, a status line and one window holding one leaf.
// These probe views and the application append a line to a shared log before they decide anything,
// so its order is the routing order. Menu and modal loops run inside the dispatching call, so a
// test queues its script first and samples the screen from callbacks in that script.
std::string Utf8(std::string_view cp437) { return os::Cp437ToUtf8(cp437); }

// Points at the running fixture's log and is null outside one, which is why each probe tests it
// before writing.
std::vector<std::string>* gLog = nullptr;

// Numbers come out in decimal, key code before scan code: F2, with code 0 and scan 0x3C, reads
// "key 0/60".
std::string Describe(const Event& e) {
    switch (e.kind) {
        case Event::Kind::Key:
            return "key " + std::to_string(e.key.code) + "/" + std::to_string(e.key.scan);
        case Event::Kind::CommandEvent:
            return "cmd " + std::to_string(e.command);
        case Event::Kind::Broadcast:
            return "bc " + std::to_string(e.command);
        default:
            return "other";
    }
}

// A leaf that logs what reaches it and takes what it is told to take.
class Probe : public View {
  public:
    // Selectable, so the leaf can hold the focus and come first in the focused chain.
    Probe(Rect r, std::string probeName) : View(r), name(std::move(probeName)) {
        options = kOptionSelectable;
    }
    bool HandleEvent(Event& e) override {
        if (gLog) gLog->push_back(name + ": " + Describe(e));
        // Zero means "take nothing". Keys with code 0, such as F2, can therefore never be taken by
        // the leaf, and broadcasts are always passed on.
        return (e.kind == Event::Kind::Key && takeKey != 0 && e.key.code == takeKey) ||
               (e.kind == Event::Kind::CommandEvent && takeCommand != 0 &&
                e.command == takeCommand);
    }
    std::string name;
    uint8_t takeKey = 0;
    Command takeCommand = 0;
};

class ProbeWindow : public Window {
  public:
    ProbeWindow(Rect r) : Window(r, "Probe") {}
    bool HandleEvent(Event& e) override {
        // Logged before the base class gets the event, so the log also shows events that the
        // window itself then uses.
        if (gLog) gLog->push_back("window: " + Describe(e));
        if (e.kind == Event::Kind::CommandEvent && e.command == takeCommand) return true;
        return Window::HandleEvent(e);
    }
    Command takeCommand = 0;
};

class ProbeApp : public Application {
  public:
    bool HandleEvent(Event& e) override {
        // Nothing events are left out, or they would end up between the lines the tests compare.
        // The line is written before the base acts, so cmMenu is in the log before the menu opens.
        if (gLog && e.kind != Event::Kind::Nothing) gLog->push_back("app: " + Describe(e));
        return Application::HandleEvent(e);
    }
};

constexpr Key kF1{0, 0x3B}, kF2{0, 0x3C}, kF3{0, 0x3D}, kAltX{0, 0x2D};

// Each title and item ends in, or carries, a help context. 100, 102 and 109 have a hint in
// SampleStatus(), while 123 and 153 have none on purpose. The empty entry is the separator line.
std::vector<Menu> SampleMenus() {
    return {
        {"~D~atei",
         100,
         {{"~A~dd to archive", 200, "F2", kF2, 102},
          {"~F~reshen in archive", 201, "F3", kF3, 105},
          {},
          {"~C~hange dir...", 202, "F5", Key{0, 0x3F}, 107}}},
        {"~A~rchiv",
         101,
         {{"~E~ntpacke Datei(en)", 203, "F6", Key{0, 0x40}, 110},
          {"~D~elete in Archiv", 204, "Ctrl+F5", Key{0, 0x62}, 109}}},
        {"~S~elect", 123, {{"T~o~day", 205, "Shift+F4", Key{0, 0x57}, 153}}},
    };
}

// Both leading numbers are equal in each entry, so one context selects one line. Texts are code
// page 437. "\xe1" is split from "en" because a hex escape takes in every hex digit that follows
// and would swallow the "e".
std::vector<StatusDef> SampleStatus() {
    return {
        {0,
         0,
         {{"~F1~ Hilfe", kF1, 136},
          {"~Alt+X~ Exit", kAltX, 116},
          {"~F10~ Men\x81", kKeyF10, cmMenu}},
         ""},
        {138,
         138,
         {{"~Esc~ Schlie\xe1"
           "en",
           kKeyEsc, 139}},
         ""},
        {100, 100, {}, "Bearbeiten aller gew\x84hlten Dateien im Verzeichnis."},
        {102, 102, {}, "Hinzuf\x81gen der gew\x84hlten Datei ins Archiv "},
        {109, 109, {}, "Wechselt Laufwerk/Verzeichnis"},
    };
}

class RoutingTest : public ::testing::Test {
  protected:
    // The window covers the whole desktop, 80 by 23 cells, and its leaf becomes the focused view
    // that the key tests start from.
    RoutingTest() {
        gLog = &log;
        app.SetMenuBar(std::make_unique<MenuBar>(Rect{0, 0, 80, 1}, SampleMenus()));
        app.SetStatusLine(std::make_unique<StatusLine>(Rect{0, 24, 80, 25}, SampleStatus()));
        window = app.desktop().insert(std::make_unique<ProbeWindow>(Rect{0, 0, 80, 23}));
        leaf = window->insert(std::make_unique<Probe>(Rect{1, 1, 10, 2}, "leaf"));
    }
    // The body runs before the members are destroyed, so nothing is logged while the application
    // and its views go away.
    ~RoutingTest() override { gLog = nullptr; }
    // Clears the log first, so a test sees the lines of this key alone. Dispatch() also drains the
    // queue, so a command made from the key is in the log on return.
    void key(uint8_t code, uint8_t scan, uint8_t shift = 0) {
        log.clear();
        app.Dispatch(Event::KeyEvent({code, scan, shift}));
    }
    // The order matters: members are destroyed from the bottom up, so the script goes before the
    // application it refers to, and the screen and log go last.
    std::vector<std::string> log;
    os::testing::HeadlessScreen screen;
    ProbeApp app;
    ScriptedInput input{app};
    // Not owned here: the desktop owns the window and the window owns the leaf.
    ProbeWindow* window;
    Probe* leaf;
};

TEST_F(RoutingTest, KeyGoesFromFocusedViewUpToTheApplication) {
    key('x', 0);
    EXPECT_EQ(log,
              (std::vector<std::string>{"leaf: key 120/0", "window: key 120/0", "app: key 120/0"}));
    // Once the leaf returns true, routing stops and neither the window nor the application logs
    // the key.
    leaf->takeKey = 'x';
    key('x', 0);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf: key 120/0"}));
}

TEST_F(RoutingTest, MenuKeyBecomesACommandForTheFocusedChainThenTheApplication) {
    key(0, 0x3C);  // F2
    // The application has no line for the key itself, because the menu bar used it. The command
    // then starts again at the leaf.
    EXPECT_EQ(log, (std::vector<std::string>{"leaf: key 0/60", "window: key 0/60", "leaf: cmd 200",
                                             "window: cmd 200", "app: cmd 200"}));
    window->takeCommand = 200;
    key(0, 0x3C);
    EXPECT_EQ(log.back(), "window: cmd 200");
}

TEST_F(RoutingTest, StatusLineKeyIssuesItsCommand) {
    // No sample menu item has F1, so the key passes the menu bar and reaches the status line.
    key(0, 0x3B);  // F1
    EXPECT_EQ(log.back(), "app: cmd 136");
}

TEST_F(RoutingTest, DisabledCommandsAreNeverDelivered) {
    DisableCommand(200);
    DisableCommand(136);
    key(0, 0x3C);  // F2: its item is disabled
    key(0, 0x3B);  // F1: its status key is disabled
    // The two keys leave their own lines in the log; they are dropped so that the check below is
    // about the command alone.
    log.clear();
    app.Dispatch(Event::CommandEvent(200));
    EXPECT_TRUE(log.empty());
    EnableCommand(200);
    app.Dispatch(Event::CommandEvent(200));
    EXPECT_EQ(log.back(), "app: cmd 200");
    // Numbers above 255 cannot be disabled.
    DisableCommands(CommandSet::all());
    log.clear();
    app.Dispatch(Event::CommandEvent(1000));
    EXPECT_EQ(log.back(), "app: cmd 1000");
    // Command 200 is disabled again by the full set, so it adds no line and the last one is still
    // that of 1000.
    app.Dispatch(Event::CommandEvent(200));
    EXPECT_EQ(log.back(), "app: cmd 1000");
}

TEST_F(RoutingTest, CommandSetsEnableAndDisableTogether) {
    const Command set[] = {200, 201, 202};
    DisableCommands(set);
    EXPECT_FALSE(CommandEnabled(201));
    EXPECT_TRUE(CommandEnabled(203));
    EnableCommands(set);
    EXPECT_TRUE(CommandEnabled(201));
    CommandSet s{10, 300};
    EXPECT_TRUE(s.Has(10));
    EXPECT_TRUE(s.Has(300));  // above 255: always
    EXPECT_FALSE(s.Has(11));
}

TEST_F(RoutingTest, BroadcastReachesTheReceiverAndItsChildren) {
    log.clear();
    // False because neither probe takes a broadcast; that refusal is what lets it go on from the
    // window to the leaf.
    EXPECT_FALSE(Message(window, 56, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"window: bc 56", "leaf: bc 56"}));
}

TEST_F(RoutingTest, StatusLineFollowsTheHelpContext) {
    const struct {
        uint16_t context;
        std::string text;
    } cases[] = {
        {0, " F1 Hilfe  Alt+X Exit  F10 Men\xc3\xbc"},
        {138,
         " Esc Schlie\xc3\x9f"
         "en"},
        {100, " Bearbeiten aller gew\xc3\xa4hlten Dateien im Verzeichnis."},
        {123, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        window->helpContext = c.context;
        app.Redraw();
        std::string row = screen.Text(25);
        // The row is padded with blanks. For an all-blank row the search gives npos, and npos + 1
        // wraps to 0, so everything is erased and context 123 compares equal to "".
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, c.text);
    }
    // The focused view's own context wins over its window's.
    window->helpContext = 138;
    leaf->helpContext = 100;
    app.Redraw();
    // Row and columns count from 1 and the last column is included: columns 1 to 11 hold the blank
    // and the ten letters.
    EXPECT_EQ(screen.Text(25, 1, 11), " Bearbeiten");
}

TEST_F(RoutingTest, StatusLineDimsDisabledKeysAndClicksIssueCommands) {
    DisableCommand(116);
    app.Redraw();
    // Column 12 is the "A" of "Alt+X": one blank, "F1 Hilfe" in columns 2 to 9, then two blanks.
    EXPECT_EQ(screen.Foreground(25, 12), os::kDarkGray);
    log.clear();
    Event click;
    click.kind = Event::Kind::MouseDown;
    // Mouse positions count from 0, screen rows and columns from 1, so y 24 is the row read as 25
    // above.
    click.mouse = {3, 24};  // on "F1 Hilfe"
    app.Dispatch(click);
    EXPECT_EQ(log.back(), "app: cmd 136");
    log.clear();
    click.mouse = {14, 24};  // on the disabled "Alt+X Exit"
    app.Dispatch(click);
    EXPECT_TRUE(log.empty());
}

// Also removes blanks that belong to a hint, such as the one ending the text for context 102.
std::string Trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST_F(RoutingTest, F10HighlightsTheFirstTitleAndTheStatusShowsItsHint) {
    std::string status;
    int titleBackground = -1;
    bool dropped = true;
    // Runs while the menu is waiting for input. The values must be taken here, since the menu is
    // shut again when key() returns.
    input.Then([&] {
        status = Trimmed(screen.Text(25));
        titleBackground = screen.Background(1, 3);
        dropped = app.menuBar()->Dropped();
    });
    // Queued before F10 is sent: the menu loop runs inside that call and needs this Esc to end.
    input.key(27, 1);
    key(0, 0x44);  // F10
    EXPECT_EQ(status, Utf8(" Bearbeiten aller gew\x84hlten Dateien im Verzeichnis."));
    EXPECT_EQ(titleBackground, os::kGreen);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(app.menuBar()->ActiveTitle(), -1);  // closed again
    EXPECT_EQ(log.back(), "app: cmd 3");          // nothing chosen
}

TEST_F(RoutingTest, DownDropsTheSubmenuWithKeyTextsRightAligned) {
    std::vector<std::string> rows;
    std::string status;
    input.key(0, kScanDown).Then([&] {
        // Screen row 2 is the top frame, 3 and 4 are items, 5 the separator, 6 the last item and 7
        // the bottom frame.
        for (int r = 2; r <= 7; ++r) rows.push_back(screen.Text(r, 2, 28));
        status = Trimmed(screen.Text(25));
    });
    input.key(27, 1);
    key(0, 0x44);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], Utf8("\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
                            "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf"));
    EXPECT_EQ(rows[1], Utf8("\xb3 Add to archive       F2 \xb3"));
    EXPECT_EQ(rows[2], Utf8("\xb3 Freshen in archive   F3 \xb3"));
    EXPECT_EQ(rows[3], Utf8("\xc3\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
                            "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xb4"));
    EXPECT_EQ(rows[4], Utf8("\xb3 Change dir...        F5 \xb3"));
    EXPECT_EQ(status, Utf8(" Hinzuf\x81gen der gew\x84hlten Datei ins Archiv"));
}

TEST_F(RoutingTest, DisabledItemIsHighlightedDimmedButCannotBeChosen) {
    DisableCommand(204);
    int fg = -1;
    std::string status;
    input.key(0, kScanDown).Then([&] {
        // Alt+A drops the box with the first item in row 3 highlighted; Down moves to "Delete in
        // Archiv" in row 4.
        fg = screen.Foreground(4, 12);
        status = Trimmed(screen.Text(25));
    });
    // Enter and the hot letter are both tried on the disabled item. Neither may issue 204, and Esc
    // then closes the menu.
    input.key(13, kScanEnter).Type("d").key(27, 1);
    key(0, AltScanOf('A'), os::kAlt);  // Alt+A drops "Archiv"
    EXPECT_EQ(fg, os::kDarkGray);
    EXPECT_EQ(status, " Wechselt Laufwerk/Verzeichnis");
    for (const std::string& line : log) EXPECT_NE(line, "app: cmd 204");
}

TEST_F(RoutingTest, HotLetterChoosesAnItemAndEscCloses) {
    input.key(0, kScanDown).Type("f");
    key(0, 0x44);
    EXPECT_EQ(log.back(), "app: cmd 201");
    input.key(0, kScanDown).key(27, 1);
    key(0, 0x44);
    EXPECT_EQ(app.menuBar()->ActiveTitle(), -1);
    EXPECT_NE(log.back(), "app: cmd 200");
}

TEST_F(RoutingTest, ArrowsMoveBetweenTitlesAndItems) {
    // Right twice to "Select", Left back to "Archiv", drop, second item, Enter.
    input.key(0, kScanRight)
        .key(0, kScanRight)
        .key(0, kScanLeft)
        .key(0, kScanDown)
        .key(0, kScanDown)
        .key(13, kScanEnter);
    // F10 starts at title 0; Right twice gives 2 and Left gives 1. The first Down drops the box on
    // item 203, the second moves to 204, and Enter issues it.
    key(0, 0x44);
    EXPECT_EQ(log.back(), "app: cmd 204");
    // Up from the first item wraps to the last, skipping the separator.
    input.key(0, kScanDown).key(0, kScanUp).key(13, kScanEnter);
    key(0, 0x44);
    EXPECT_EQ(log.back(), "app: cmd 202");
}

TEST_F(RoutingTest, ContextsWithoutDefinitionLeaveTheStatusLineEmpty) {
    // The "x" makes a callback that never ran fail the test, since an empty result is what is
    // expected.
    std::string titleStatus = "x", itemStatus = "x";
    input.Then([&] { titleStatus = Trimmed(screen.Text(25)); })
        .key(0, kScanDown)
        .Then([&] { itemStatus = Trimmed(screen.Text(25)); })
        .key(27, 1);
    // Title index 2 is "Select". Its box is still shut at the first callback; the scripted Down
    // opens it for the second.
    app.menuBar()->Execute(2, false);
    EXPECT_EQ(titleStatus, "");  // "Select" has context 123
    EXPECT_EQ(itemStatus, "");   // "Today" has context 153
}

TEST_F(RoutingTest, MouseOpensATitleAndChoosesAnItem) {
    // Queued first because the press on the title starts the menu loop. Row 2, counted from 0, is
    // the first item below the top frame.
    input.Click(4, 2);  // "Add to archive" in the dropped "Datei" box
    Event down;
    down.kind = Event::Kind::MouseDown;
    down.mouse = {2, 0};
    log.clear();
    app.Dispatch(down);
    EXPECT_EQ(log.back(), "app: cmd 200");
}

TEST_F(RoutingTest, MenuCommandDisabledKeepsTheMenuShut) {
    DisableCommand(cmMenu);
    key(0, 0x44);
    key(0, AltScanOf('D'), os::kAlt);
    EXPECT_EQ(input.Remaining(), 0u);
    EXPECT_EQ(app.menuBar()->ActiveTitle(), -1);
    // Scan 32 is Alt+D: with the menu disabled the menu bar leaves the key alone, and it reaches
    // the application as a plain key.
    EXPECT_EQ(log.back(), "app: key 0/32");
}

TEST_F(RoutingTest, AModalViewEndsTheChainAndKeepsTheMenuShut) {
    auto dialog = std::make_unique<Window>(Rect{20, 8, 60, 16}, "Modal");
    // F2, F10, Alt+D and F1 would each make a command or open the menu if the modal view did not
    // end the chain.
    input.key(0, 0x3C)
        .key(0, 0x44)
        .Alt('d')
        .key(0, 0x3B)
        .Then([] {
            if (Application* a = application()) a->EndModal(cmCancel);
        })
        .Type("z");
    log.clear();
    EXPECT_EQ(app.ExecView(dialog.get()), cmCancel);
    for (const std::string& line : log) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        EXPECT_EQ(line.rfind("app:", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("leaf:", 0), std::string::npos) << line;
    }
    EXPECT_EQ(dialog->Owner(), nullptr);  // taken out again
    EXPECT_EQ(app.menuBar()->ActiveTitle(), -1);
    // The "z" is still unread: the modal loop stops as soon as EndModal() has set a result.
    EXPECT_EQ(input.Remaining(), 1u);
}

TEST_F(RoutingTest, WindowsMoveByTheirTopFrameAndCloseByTheIcon) {
    auto* w = app.desktop().insert(std::make_unique<Window>(Rect{10, 5, 40, 15}, "Zweites"));
    app.Redraw();
    EXPECT_TRUE(w->IsFocused());
    Event e;
    e.kind = Event::Kind::MouseDown;
    e.mouse = {20, 6};  // top frame (desktop row 5 is screen row 6)
    app.Dispatch(e);
    e.kind = Event::Kind::MouseMove;
    e.mouse = {25, 8};
    app.Dispatch(e);
    e.kind = Event::Kind::MouseUp;
    app.Dispatch(e);
    // The pointer went from (20, 6) to (25, 8), so the window moves by 5 columns and 2 rows: 10, 5
    // becomes 15, 7 with its size kept.
    EXPECT_EQ(w->Bounds(), (Rect{15, 7, 45, 17}));
    w->frameFlags = 0;  // neither movable nor closable
    e.kind = Event::Kind::MouseDown;
    e.mouse = {18, 8};  // the close icon's place
    app.Dispatch(e);
    EXPECT_EQ(app.desktop().Children().size(), 2u);
    w->frameFlags = kFrameClosable;
    // Dispatch() takes its event by value, so the same press can be sent again. It closes the
    // window at once, without a release, and w must not be used afterwards.
    app.Dispatch(e);
    EXPECT_EQ(app.desktop().Children().size(), 1u);
    EXPECT_TRUE(window->IsFocused());  // the focus goes back to the first window
}

TEST_F(RoutingTest, RunEndsOnQuitAndWhenTheScriptEnds) {
    input.Type("ab").command(cmQuit).Type("c");
    app.Run();
    EXPECT_EQ(input.Remaining(), 1u);  // "c" was not read
    EXPECT_TRUE(app.Quitting());
    // A second Run() starts afresh although the first ended by cmQuit; this one ends because the
    // script has run out.
    app.Run();  // runs the rest of the script, then ends
    EXPECT_EQ(input.Remaining(), 0u);
    EXPECT_EQ(log.back(), "app: key 99/0");
}

TEST_F(RoutingTest, QuitIsNeverDisabled) {
    DisableCommands(CommandSet::all());
    app.Quit();
    app.Run();
    // The script is empty, so Run() would return even without the command. Only this flag shows
    // that cmQuit got through.
    EXPECT_TRUE(app.Quitting());
}

TEST(ScriptedInput, YieldsToANewerScriptAndMayOutliveItsApplication) {
    os::testing::HeadlessScreen screen;
    auto app = std::make_unique<Application>();
    auto first = std::make_unique<ScriptedInput>(*app);
    first->Type("x");
    ScriptedInput second(*app);
    second.Type("ab").command(cmQuit);
    // Destroying a replaced script must not detach the newer one; otherwise "ab" and cmQuit below
    // would never be read.
    first.reset();  // leaves the newer script in place
    app->Run();
    EXPECT_TRUE(app->Quitting());
    EXPECT_EQ(second.Remaining(), 0u);
    {
        ScriptedInput third(*app);
        third.Type("c");
        // Runs Detached() on the script while it is still alive; its own destructor follows at the
        // end of the block.
        app.reset();  // the script ends after the application: it must not touch it
    }
    SUCCEED();
}

}  // namespace
}  // namespace zeb::tui
