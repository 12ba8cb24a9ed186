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

    bool HandleEvent(Event& event) override;

    // The data of the controls that hold some (input lines, clusters), in insertion order.
    std::vector<FieldValue> DataValues() const;
    void SetDataValues(const std::vector<FieldValue>& values);

    // Typed forms: each field is a uint16_t (cluster) or a std::string (input line), in the
    // order of the data controls.
    template <class... Fields>
    void SetData(const Fields&... fields) {
        SetDataValues(std::vector<FieldValue>{FieldValue(fields)...});
    }
    template <class... Fields>
    void GetData(Fields&... fields) const {
        const std::vector<FieldValue> values = DataValues();
        size_t i = 0;
        (ReadField(values, i++, fields), ...);
    }

  private:
    static void ReadField(const std::vector<FieldValue>& values, size_t i, uint16_t& field);
    static void ReadField(const std::vector<FieldValue>& values, size_t i, std::string& field);
    bool PressDefault();
};

// Runs a dialog with its data: sets the fields, runs it modally in the desktop, reads the
// fields back unless it was cancelled, destroys it. Returns the command that ended it.
template <class... Fields>
Command ExecuteDialog(std::unique_ptr<Dialog> dialog, Fields&... fields) {
    Application* app = application();
    if (app == nullptr) return cmCancel;
    if constexpr (sizeof...(Fields) > 0) dialog->SetData(fields...);
    Dialog* raw = app->desktop().insert(std::move(dialog));
    const Command result = app->ExecView(raw);
    if (result != cmCancel) {
        if constexpr (sizeof...(Fields) > 0) raw->GetData(fields...);
    }
    app->desktop().Destroy(raw);
    return result;
}

// A text with a hot letter that focuses its linked control (click or Alt+letter). Drawn one
// cell in; highlighted while the linked control is focused.
class Label : public View {
  public:
    Label(Rect bounds, std::string text, View* link);
    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;
    bool HandleHotKey(const Event& event, bool postProcess) override;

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

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;
    void FocusChanged(bool focused) override;
    std::optional<Point> CursorPosition() const override;
    bool CursorBlock() const override { return !insertMode_; }
    bool HasData() const override { return true; }
    FieldValue GetData() const override { return text_; }
    void SetData(const FieldValue& value) override;

    const std::string& Text() const { return text_; }
    void SetText(std::string text);  // cut to maxLength, cursor at its end, nothing selected
    int MaxLength() const { return maxLength_; }
    bool AllSelected() const { return selectAll_; }
    void SelectAll() { selectAll_ = !text_.empty(); }  // the next typed character replaces
    char Mask() const { return mask_; }

  private:
    void InsertChar(uint8_t ch);
    void AdjustFirst();
    void ShowStart();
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

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;
    bool HandleHotKey(const Event& event, bool postProcess) override;
    std::optional<Point> CursorPosition() const override;
    bool HasData() const override { return true; }
    FieldValue GetData() const override { return value; }
    void SetData(const FieldValue& v) override;

    // Check boxes: bit i = item i checked. Radio buttons: the index of the chosen item.
    uint16_t value = 0;
    int FocusedItem() const { return sel_; }
    void SetFocusedItem(int item);
    const std::vector<std::string>& Items() const { return items_; }

  protected:
    virtual bool IsRadio() const { return false; }
    virtual void Press(int item) = 0;
    virtual void MovedTo(int item) { (void)item; }
    virtual bool Marked(int item) const = 0;
    virtual const char* Icon() const = 0;  // " [ ] " or " ( ) "
    virtual char MarkChar() const = 0;     // 'X' or bullet

  private:
    int ColumnWidth(int column) const;
    Point ItemPosition(int item) const;
    int ItemAt(Point local) const;
    std::vector<std::string> items_;
    int sel_ = 0;
};

class CheckBoxes : public Cluster {
  public:
    using Cluster::Cluster;

  protected:
    void Press(int item) override { value ^= static_cast<uint16_t>(1u << item); }
    bool Marked(int item) const override { return (value >> item) & 1; }
    const char* Icon() const override { return " [ ] "; }
    char MarkChar() const override { return 'X'; }
};

// Moving the focus within radio buttons also chooses.
class RadioButtons : public Cluster {
  public:
    using Cluster::Cluster;

  protected:
    bool IsRadio() const override { return true; }
    void Press(int item) override { value = static_cast<uint16_t>(item); }
    void MovedTo(int item) override { value = static_cast<uint16_t>(item); }
    bool Marked(int item) const override { return value == item; }
    const char* Icon() const override { return " ( ) "; }
    char MarkChar() const override { return 7; }
};

// A button of two rows (the second is its shadow). Pressing (Space or Enter while focused, a
// click, its hot letter) posts its command, when enabled.
class Button : public View {
  public:
    Button(Rect bounds, std::string title, Command command, bool isDefault = false);

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;
    bool HandleHotKey(const Event& event, bool postProcess) override;
    void Press();

    std::string title;
    Command command;
    bool isDefault;
};

// The arrow "↓" beside an input line: opens a list of the texts remembered under its number
// and puts the chosen one into the input line. Also opened by Down in the input line.
class History : public View {
  public:
    History(Rect bounds, InputLine* link, int historyId);
    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;
    bool HandleHotKey(const Event& event, bool postProcess) override;  // Down in the input line
    bool open();  // runs the list; returns whether a text was chosen

    InputLine* link;
    int historyId;
};

// Remembers a text under a history number (newest last, no duplicates, at most 20).
void HistoryAdd(int historyId, std::string_view text);
const std::vector<std::string>& HistoryItems(int historyId);
void HistoryClear();  // all lists (tests)

}  // namespace zeb::tui
