// list_box_test.cpp — list boxes: focus, scrolling, columns, scroll bar, notifications.
#include "shell/tui/list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/screen.h"
#include "shell/tui/testing/tui_fixture.h"
#include "shell/tui/text_viewer.h"

namespace zeb::tui {
namespace {

using testing::TuiTest;

// Tests the list box inside a real window, with simulated keys and mouse events sent through the
// application, and ends with one test of the text viewer. The list shows 18 rows per column, and
// most expected numbers follow from that. Mouse positions count from 0 while Text and Background
// count from 1, so mouse y 8 is screen row 9.
std::vector<std::string> Numbered(int n) {
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) rows.push_back("row " + std::to_string(i));
    return rows;
}

// A window holding a list at (1,3)-(79,21) with its scroll bar on the right frame, as the
// shell's directory window; it counts the item-selected notifications.
class ListWindow : public Window {
  public:
    ListWindow(int columns) : Window(Rect{0, 0, 80, 23}, "Inhaltsverzeichnis") {
        // The bar comes first because the list's constructor takes a pointer to it and hooks its
        // callback.
        bar = insert(std::make_unique<ScrollBar>(Rect{79, 3, 80, 21}));
        list = insert(std::make_unique<ListBox>(Rect{1, 3, 79, 21}, columns, bar));
    }
    bool HandleEvent(Event& e) override {
        // Compares info with the own list, so a selection sent by another list would not be
        // counted.
        if (e.kind == Event::Kind::Broadcast && e.command == cmListItemSelected && e.info == list) {
            ++selected;
            return true;
        }
        return Window::HandleEvent(e);
    }
    ScrollBar* bar;
    ListBox* list;
    int selected = 0;
};

class ListBoxTest : public TuiTest {
  protected:
    ListWindow* open(int columns, int rows) {
        // The desktop owns the window; the returned pointer is only borrowed.
        auto* w = app.desktop().insert(std::make_unique<ListWindow>(columns));
        w->list->SetRows(Numbered(rows));
        app.Redraw();
        return w;
    }
    // Code 0 marks an extended key, which the list recognises by its scan code alone.
    void key(uint8_t scan, uint8_t shift = 0) { Press({0, scan, shift}); }
};

TEST_F(ListBoxTest, KeysMoveTheFocusAndScrollIt) {
    ListBox* list = open(1, 100)->list;  // 18 rows visible
    // The steps build on each other. From row 0, PgDn goes to row 18, which needs top row 1, and
    // the next one to row 36 with top row 19. PgUp then lands on 18, just above the view, so that
    // row becomes the top. End shows rows 82 to 99.
    const struct {
        uint8_t scan;
        int focus, top;
    } steps[] = {
        {kScanDown, 1, 0},   {kScanUp, 0, 0},         {kScanUp, 0, 0},       {kScanPgDn, 18, 1},
        {kScanPgDn, 36, 19}, {kScanPgUp, 18, 18},     {kScanEnd, 99, 82},    {kScanDown, 99, 82},
        {kScanHome, 0, 0},   {kScanCtrlPgDn, 99, 82}, {kScanCtrlPgUp, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.scan);
        key(s.scan);
        EXPECT_EQ(list->FocusedRow(), s.focus);
        EXPECT_EQ(list->TopRow(), s.top);
    }
}

TEST_F(ListBoxTest, OneColumnDrawsRowsOneCellInWithTheFocusHighlighted) {
    ListWindow* w = open(1, 30);
    w->list->FocusRow(2);
    app.Redraw();
    EXPECT_EQ(Text(5, 2, 10), " row 0   ");  // screen row 5 = window row 3
    EXPECT_EQ(Text(7, 3, 7), "row 2");
    EXPECT_EQ(screen.Background(7, 3), os::kCyan);  // focused row of the focused list
    EXPECT_EQ(screen.Background(6, 3), os::kBlue);
}

TEST_F(ListBoxTest, TwoColumnsFlowDownThenAcrossWithAColumnOf40) {
    ListWindow* w = open(2, 50);
    std::vector<std::string> rows(50, std::string(46, 'x'));
    // With 18 rows per column, index 18 is the first row of the second column.
    rows[18] = "second column first row";
    w->list->SetRows(rows);
    app.Redraw();
    // The 46 characters are cut to 38: the column is 40 cells wide, less the blank cell in front
    // and the divider.
    EXPECT_EQ(Text(5, 3, 40), std::string(38, 'x'));  // 38 characters, then the divider
    EXPECT_EQ(Text(5, 41, 41), Utf8("\xb3"));
    EXPECT_EQ(Text(5, 43, 65), "second column first row");
    key(kScanRight);
    EXPECT_EQ(w->list->FocusedRow(), 18);
    // The two columns show rows 0 to 35, so row 36 scrolls the view by one whole column.
    key(kScanRight);
    EXPECT_EQ(w->list->FocusedRow(), 36);
    EXPECT_EQ(w->list->TopRow(), 18);  // a column to the left
    key(kScanLeft);
    EXPECT_EQ(w->list->FocusedRow(), 18);
    EXPECT_EQ(w->list->PageSize(), 36);
}

TEST_F(ListBoxTest, SpaceAndDoubleClickNotifyTheOwnerEnterDoesNot) {
    ListWindow* w = open(1, 10);
    Press({' ', kScanSpace});
    // The list does not handle Enter, so the count stays at the one from Space.
    Press({13, kScanEnter});
    EXPECT_EQ(w->selected, 1);
    Event click;
    click.kind = Event::Kind::MouseDown;
    // Row 0 is on screen row 5, so screen row 9 is index 4. A single click moves the focus without
    // a notification.
    click.mouse = {5, 8};  // the row of index 4 (screen row 9)
    app.Dispatch(click);
    EXPECT_EQ(w->list->FocusedRow(), 4);
    EXPECT_EQ(w->selected, 1);
    click.mouse.doubleClick = true;
    app.Dispatch(click);
    EXPECT_EQ(w->selected, 2);
}

// Space sends nothing without a row to select, and Down is clamped to 0.
TEST_F(ListBoxTest, EmptyListShowsNothingAndIgnoresSpace) {
    ListWindow* w = open(1, 0);
    Press({' ', kScanSpace});
    key(kScanDown);
    EXPECT_EQ(w->selected, 0);
    EXPECT_EQ(w->list->FocusedRow(), 0);
    EXPECT_EQ(Text(5, 2, 20), std::string(19, ' '));
}

TEST_F(ListBoxTest, ScrollBarFollowsTheFocusAndMovesIt) {
    ListWindow* w = open(1, 65535);
    key(kScanEnd);
    EXPECT_EQ(w->list->FocusedRow(), 65534);
    EXPECT_EQ(w->bar->value(), 65534);
    app.Redraw();
    EXPECT_EQ(Text(22, 3, 12), "row 65534 ");
    // Screen row 22 holds the bar's down arrow, so the thumb's lowest place is row 21.
    EXPECT_EQ(Text(21, 80, 80), Utf8("\xfe"));  // the thumb at the bottom of the track
    Event click;
    click.kind = Event::Kind::MouseDown;
    // The click reaches the list through the bar's onChange, which calls FocusRow with the new
    // value.
    click.mouse = {79, 4};  // the up arrow
    app.Dispatch(click);
    EXPECT_EQ(w->list->FocusedRow(), 65533);
    // A row past the end is clamped to the last one, 65534.
    w->list->FocusRow(70000);
    EXPECT_EQ(w->list->FocusedRow(), 65534);
}

TEST_F(ListBoxTest, FocusCallbackAndClampedFocus) {
    ListWindow* w = open(1, 5);
    std::vector<int> seen;
    // Set after the window is open, so the report made when the list gains the focus is not
    // recorded.
    w->list->onFocusChanged = [&](int row) { seen.push_back(row); };
    key(kScanDown);
    w->list->FocusRow(-3);
    w->list->FocusRow(0);
    // Down reports 1 and -3 is clamped to 0 and reported. Focusing 0 again changes nothing and
    // stays silent.
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
}

TEST_F(TuiTest, TextViewerScrollsBothWaysAndBlanksBeyondTheEnd) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back("line " + std::to_string(i) + std::string(100, '-') + "|");
    auto* w = app.desktop().insert(
        std::make_unique<TextViewerWindow>(Rect{0, 0, 80, 23}, "A.TXT", lines));
    w->helpContext = 138;
    app.Redraw();
    EXPECT_EQ(Text(3, 2, 8), "line 0-");
    EXPECT_NE(Text(2, 1, 80).find(" A.TXT "), std::string::npos);
    TextView& v = w->view();
    EXPECT_EQ(v.WidthLimit(), 108);  // "line 10" onwards
    Press({0, kScanCtrlEnd});
    // 40 lines less the 21 visible ones leave 19 as the last top line.
    EXPECT_EQ(v.TopLine(), 19);  // 21 rows visible
    Press({0, kScanEnd});
    // The view is 78 columns wide, so End scrolls until column 108 is the last one shown.
    EXPECT_EQ(v.LeftColumn(), 108 - 78);
    app.Redraw();
    EXPECT_EQ(Text(23, 78, 79), "-|");
    Press({0, kScanHome});
    Press({0, kScanCtrlHome});
    Press({0, kScanRight});
    Press({0, kScanDown});
    EXPECT_EQ(v.LeftColumn(), 1);
    EXPECT_EQ(v.TopLine(), 1);
    v.SetLines({"short"});
    app.Redraw();
    // Only the first text row has a line now, so the second must be cleared of the old text.
    EXPECT_EQ(Text(4, 2, 79), std::string(78, ' '));
}

}  // namespace
}  // namespace zeb::tui
