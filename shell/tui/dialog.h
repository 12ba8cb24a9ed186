// dialog.h — modal dialogs and their controls: labels, input lines, clusters, buttons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/tui/application.h"
#include "shell/tui/window.h"

namespace zeb::tui {

// A grey window run with Application::execView. Tab / Shift+Tab move between controls, Enter
// presses the default button (unless a focused button takes it), Esc cancels, Alt+hot letter
// (or the hot letter alone when the focused control does not take letters) goes to the
// control that owns it. cmOK, cmCancel, cmYes and cmNo end the modal run with that command.
class Dialog : public Window {
public:
    Dialog(Rect bounds, std::string title);

    bool handleEvent(Event& event) override;

    // The data of the controls that hold some (input lines, clusters), in insertion order.
    std::vector<FieldValue> dataValues() const;
    void setDataValues(const std::vector<FieldValue>& values);

    // Typed forms: each field is a uint16_t (cluster) or a std::string (input line), in the
    // order of the data controls.
    template <class... Fields>
    void setData(const Fields&... fields) {
        setDataValues(std::vector<FieldValue>{FieldValue(fields)...});
    }
    template <class... Fields>
    void getData(Fields&... fields) const {
        const std::vector<FieldValue> values = dataValues();
        size_t i = 0;
        (readField(values, i++, fields), ...);
    }

private:
    static void readField(const std::vector<FieldValue>& values, size_t i, uint16_t& field);
    static void readField(const std::vector<FieldValue>& values, size_t i, std::string& field);
    bool pressDefault();
};

// Runs a dialog with its data: sets the fields, runs it modally in the desktop, reads the
// fields back unless it was cancelled, destroys it. Returns the command that ended it.
template <class... Fields>
Command executeDialog(std::unique_ptr<Dialog> dialog, Fields&... fields) {
    Application* app = application();
    if (app == nullptr) return cmCancel;
    if constexpr (sizeof...(Fields) > 0) dialog->setData(fields...);
    Dialog* raw = app->desktop().insert(std::move(dialog));
    const Command result = app->execView(raw);
    if (result != cmCancel) {
        if constexpr (sizeof...(Fields) > 0) raw->getData(fields...);
    }
    app->desktop().destroy(raw);
    return result;
}

// A text with a hot letter that focuses its linked control (click or Alt+letter). Drawn one
// cell in; highlighted while the linked control is focused.
class Label : public View {
public:
    Label(Rect bounds, std::string text, View* link);
    void draw(Canvas& canvas) override;
    bool handleEvent(Event& event) override;
    bool handleHotKey(const Event& event, bool postProcess) override;

    std::string text;
    View* link;
};

// One line of text input, at most maxLength characters. The text shows one cell in, scrolled
// to keep the cursor visible ("<" / ">" mark hidden text). Gaining the focus selects all and
// shows the start of the text, the cursor behind it when it fits, else on its first character:
// typing then replaces the text. Ins switches insert and overwrite. A mask character shows in
// place of every character (passwords).
class InputLine : public View {
public:
    InputLine(Rect bounds, int maxLength, char mask = 0);

    void draw(Canvas& canvas) override;
    bool handleEvent(Event& event) override;
    void focusChanged(bool focused) override;
    std::optional<Point> cursorPosition() const override;
    bool cursorBlock() const override { return !insertMode_; }
    bool hasData() const override { return true; }
    FieldValue getData() const override { return text_; }
    void setData(const FieldValue& value) override;

    const std::string& text() const { return text_; }
    void setText(std::string text);  // cut to maxLength, cursor at its end, nothing selected
    int maxLength() const { return maxLength_; }
    bool allSelected() const { return selectAll_; }
    void selectAll() { selectAll_ = !text_.empty(); }  // the next typed character replaces
    char mask() const { return mask_; }

private:
    void insertChar(uint8_t ch);
    void adjustFirst();
    void showStart();
    std::string text_;
    int maxLength_;
    char mask_;
    int cursor_ = 0;
    int first_ = 0;
    bool selectAll_ = false;
    bool insertMode_ = true;
};

// Items with hot letters, one per row, flowing into further columns when there are more items
// than rows. Up/Down (and Left/Right between columns) move; Space presses the focused item;
// Alt+hot letter focuses the cluster and presses that item.
class Cluster : public View {
public:
    Cluster(Rect bounds, std::vector<std::string> items);

    void draw(Canvas& canvas) override;
    bool handleEvent(Event& event) override;
    bool handleHotKey(const Event& event, bool postProcess) override;
    std::optional<Point> cursorPosition() const override;
    bool hasData() const override { return true; }
    FieldValue getData() const override { return value; }
    void setData(const FieldValue& v) override;

    // Check boxes: bit i = item i checked. Radio buttons: the index of the chosen item.
    uint16_t value = 0;
    int focusedItem() const { return sel_; }
    void setFocusedItem(int item);
    const std::vector<std::string>& items() const { return items_; }

protected:
    virtual bool isRadio() const { return false; }
    virtual void press(int item) = 0;
    virtual void movedTo(int item) { (void)item; }
    virtual bool marked(int item) const = 0;
    virtual const char* icon() const = 0;  // " [ ] " or " ( ) "
    virtual char markChar() const = 0;     // 'X' or bullet

private:
    int columnWidth(int column) const;
    Point itemPosition(int item) const;
    int itemAt(Point local) const;
    std::vector<std::string> items_;
    int sel_ = 0;
};

class CheckBoxes : public Cluster {
public:
    using Cluster::Cluster;

protected:
    void press(int item) override { value ^= static_cast<uint16_t>(1u << item); }
    bool marked(int item) const override { return (value >> item) & 1; }
    const char* icon() const override { return " [ ] "; }
    char markChar() const override { return 'X'; }
};

// Moving the focus within radio buttons also chooses.
class RadioButtons : public Cluster {
public:
    using Cluster::Cluster;

protected:
    bool isRadio() const override { return true; }
    void press(int item) override { value = static_cast<uint16_t>(item); }
    void movedTo(int item) override { value = static_cast<uint16_t>(item); }
    bool marked(int item) const override { return value == item; }
    const char* icon() const override { return " ( ) "; }
    char markChar() const override { return 7; }
};

// A button of two rows (the second is its shadow). Pressing (Space or Enter while focused, a
// click, its hot letter) posts its command, when enabled.
class Button : public View {
public:
    Button(Rect bounds, std::string title, Command command, bool isDefault = false);

    void draw(Canvas& canvas) override;
    bool handleEvent(Event& event) override;
    bool handleHotKey(const Event& event, bool postProcess) override;
    void press();

    std::string title;
    Command command;
    bool isDefault;
};

// The arrow "↓" beside an input line: opens a list of the texts remembered under its number
// and puts the chosen one into the input line. Also opened by Down in the input line.
class History : public View {
public:
    History(Rect bounds, InputLine* link, int historyId);
    void draw(Canvas& canvas) override;
    bool handleEvent(Event& event) override;
    bool handleHotKey(const Event& event, bool postProcess) override;  // Down in the input line
    bool open();  // runs the list; returns whether a text was chosen

    InputLine* link;
    int historyId;
};

// Remembers a text under a history number (newest last, no duplicates, at most 20).
void historyAdd(int historyId, std::string_view text);
const std::vector<std::string>& historyItems(int historyId);
void historyClear();  // all lists (tests)

}  // namespace zeb::tui
