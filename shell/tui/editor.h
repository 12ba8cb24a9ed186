// editor.h — the text editor and its window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/codepage.h"
#include "shell/tui/window.h"

namespace zeb::tui {

// Texts of the editor (code page 437).
inline constexpr std::string_view kCannotWriteText = "Fehler beim Schreiben von %s.";
inline constexpr std::string_view kSaveChangesText = "  Ge\x84nderten Text speichern?";

// The largest file the editor takes; the whole file is held in memory.
inline constexpr uint32_t kMaxEditorFile = 16 * 1024 * 1024;
// What load() returns besides DOS error numbers.
inline constexpr int kEditorFileTooLarge = -1;  // above kMaxEditorFile, nothing was read
inline constexpr int kEditorViewOnly = -2;      // UTF-8 that code page 437 cannot show whole

// Edits lines of text (a vector of lines, so large files stay fast). Keys: arrows, Home/End,
// PgUp/PgDn, Ctrl+Home/Ctrl+End (start/end of text), Ctrl+Left/Right (word), typing (insert,
// or overwrite after Ins), Backspace and Del (joining lines at their ends), Enter (splits),
// Tab (a tab character; tabs show to the next multiple of 8). Esc is not used (the owner
// closes the window).
class Editor : public View {
  public:
    Editor(Rect bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar);

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;
    std::optional<Point> CursorPosition() const override;
    bool CursorBlock() const override { return !insertMode_; }

    // Text as bytes: lines end with CR LF, or with LF when the loaded text used LF alone.
    void SetText(std::string_view bytes);
    std::string Text() const;
    const std::vector<std::string>& Lines() const { return lines_; }
    bool modified = false;
    bool InsertMode() const { return insertMode_; }
    Point Cursor() const { return {cursorX_, cursorY_}; }  // character index, line index
    void SetCursor(int x, int y);
    int TopLine() const { return top_; }
    int LeftColumn() const { return left_; }

  private:
    int VisualColumn(int line, int index) const;
    int IndexAtColumn(int line, int column) const;
    void InsertChar(uint8_t ch);
    void NewLine();
    void Backspace();
    void DeleteChar();
    void MoveVertical(int lines);
    // Click places the cursor, the wheel scrolls three lines. False for other mouse events.
    bool HandleMouse(const Event& event);
    // Ctrl+Y: removes the cursor's line; the last line left is only emptied.
    void DeleteLine();
    // Cursor keys, Ins and Del; keepColumn is set for moves that keep the wanted column. False
    // for a key the editor does not use.
    bool HandleScanKey(const os::PcKey& k, bool& keepColumn);
    // Ctrl+Left and Ctrl+Right: the start of the word before or after the cursor.
    int PreviousWordStart() const;
    int NextWordStart() const;
    void KeepCursorVisible();
    void UpdateScrollBars();

    std::vector<std::string> lines_{std::string()};
    ScrollBar* hBar_;
    ScrollBar* vBar_;
    std::string lineEnd_ = "\r\n";
    int cursorX_ = 0, cursorY_ = 0, wantedColumn_ = 0;
    int top_ = 0, left_ = 0;
    bool insertMode_ = true;
};

// An editor on a file (DOS path) in a window titled with the path; an indicator on the bottom
// frame shows line:column and "*" while modified. F2 (cmSave, enabled while it is focused)
// writes the file through os/files.h. The owner asks MayClose() before it closes the window.
class EditorWindow : public Window {
  public:
    // hostText: a file of the host, whose UTF-8 is edited through code page 437 and saved as
    // UTF-8 again (os/codepage.h); otherwise the bytes are edited as they are.
    EditorWindow(Rect bounds, std::string path, bool hostText = false);

    bool HandleEvent(Event& event) override;
    void Idle() override;

    // Reads the file; a missing file gives an empty text. Returns a DOS error number,
    // kEditorFileTooLarge or kEditorViewOnly. The constructor loads; Valid() is false when that
    // failed and LoadError() says why (the owner then discards the window and says so).
    int load();
    // Writes the text beside the file and renames it over the file, so a failure keeps the old
    // file whole; returns a DOS error number (and shows an error box on failure).
    int Save();
    bool Valid() const { return valid_; }
    int LoadError() const { return loadError_; }
    // Whether the window may close now: unchanged text at once; changed text asks
    // kSaveChangesText: Yes saves (and stays open when that failed), No discards, Abbruch and
    // Esc go back to the text.
    bool MayClose();
    Editor& editor() { return *editor_; }
    const std::string& path() const { return path_; }

  protected:
    void DrawBackground(Canvas& canvas) override;

  private:
    Editor* editor_;
    std::string path_;
    bool hostText_;
    os::TextEncoding encoding_ = os::TextEncoding::Cp437;
    bool valid_ = true;
    int loadError_ = 0;
};

}  // namespace zeb::tui
