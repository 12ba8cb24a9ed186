// view.h — views and groups: bounds, drawing, event handling, focus and ownership.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/tui/canvas.h"
#include "shell/tui/event.h"
#include "shell/tui/palette.h"

namespace zeb::tui {

class Group;

// A value a dialog control holds: a cluster's 16-bit value or an input line's text.
using FieldValue = std::variant<uint16_t, std::string>;

// Option bits of a view.
constexpr uint16_t kOptionSelectable = 0x0001;  // can take the focus (click, Tab, select())
constexpr uint16_t kOptionTopSelect = 0x0002;   // comes to the front when focused (windows)
constexpr uint16_t kOptionShadow = 0x0004;      // drawn with a shadow (windows, dialogs)
constexpr uint16_t kOptionCentered = 0x0008;    // centred in its owner when inserted

// A rectangle of the screen that draws itself and handles events. Bounds are relative to the
// owner's top-left corner (a window's frame corner, the desktop's top-left cell).
class View {
  public:
    explicit View(Rect bounds);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Draws the whole view; the canvas is clipped to the view.
    virtual void Draw(Canvas& canvas);
    // Returns true when it used the event (routing stops there).
    virtual bool HandleEvent(Event& event);
    // Dialog hot keys: Alt+letter (and the letter alone when postProcess, i.e. the focused
    // control did not take the key). Returns true when the key was this view's.
    virtual bool HandleHotKey(const Event& event, bool postProcess);
    // Called when the view gains or loses the focus (its owner chain included).
    virtual void FocusChanged(bool focused);
    // Called before each event while the view is on the focus chain.
    virtual void Idle();
    // Where the hardware cursor shows (view coordinates) while focused, or nothing.
    virtual std::optional<Point> CursorPosition() const { return std::nullopt; }
    virtual bool CursorBlock() const { return false; }  // block cursor (overwrite mode)
    // The help context of the focus chain (deepest non-zero wins).
    virtual uint16_t CurrentHelpContext() const { return helpContext; }
    // Dialog data: input lines give texts, clusters 16-bit values.
    virtual bool HasData() const { return false; }
    virtual FieldValue GetData() const { return uint16_t{0}; }
    virtual void SetData(const FieldValue&) {}

    Rect Bounds() const { return bounds_; }
    void SetBounds(Rect bounds) { bounds_ = bounds; }
    void MoveTo(int x, int y) { bounds_ = bounds_.Moved(x - bounds_.ax, y - bounds_.ay); }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    Rect Extent() const { return {0, 0, Width(), Height()}; }
    Point screenOrigin() const;  // absolute top-left, 0-based
    Point ToLocal(int screenX, int screenY) const;
    bool ContainsScreenPoint(int screenX, int screenY) const;

    Group* Owner() const { return owner_; }
    bool IsFocused() const;  // on the focus chain from the application down
    // Focuses this view: it becomes its owner's current view, and so on up the chain.
    void select();
    // Redraws the screen now (the whole screen model; the terminal shows changed cells).
    void DrawView();
    Scheme scheme() const;  // the scheme of the window this view is in (Blue outside one)
    uint8_t Colour(Role role) const;

    uint16_t options = 0;
    uint16_t helpContext = 0;
    bool visible = true;
    bool disabled = false;  // cannot be focused or pressed

  private:
    friend class Group;
    Rect bounds_;
    Group* owner_ = nullptr;
};

// A view holding child views in z-order (the last child is in front). The focused child is
// "current"; Tab order is insertion order.
class Group : public View {
  public:
    explicit Group(Rect bounds);
    ~Group() override;

    void Draw(Canvas& canvas) override;
    void FocusChanged(bool focused) override;
    void Idle() override;
    uint16_t CurrentHelpContext() const override;

    // Inserts a child in front and focuses it when selectable. Returns it.
    template <class T>
    T* insert(std::unique_ptr<T> view) {
        T* raw = view.get();
        InsertView(std::unique_ptr<View>(std::move(view)));
        return raw;
    }
    View* InsertView(std::unique_ptr<View> view);
    // Inserts a child without focusing it.
    View* InsertBehind(std::unique_ptr<View> view);
    // Takes a child out and hands it back; the focus moves to the front-most selectable child.
    std::unique_ptr<View> remove(View* view);
    void Destroy(View* view) { remove(view); }

    View* Current() const { return current_; }
    void SetCurrent(View* view);
    void BringToFront(View* view);
    // Moves the focus to the next (or previous) selectable child in insertion order.
    void FocusNext(bool forward);
    const std::vector<std::unique_ptr<View>>& Children() const { return children_; }
    // The front-most child containing the screen point, or nothing.
    View* ChildAt(int screenX, int screenY) const;

  protected:
    // Draws the group's own background before the children (default: nothing).
    virtual void DrawBackground(Canvas& canvas);

  private:
    std::vector<std::unique_ptr<View>> children_;
    View* current_ = nullptr;
};

// Whether the view can take the focus now.
bool CanFocus(const View& view);

}  // namespace zeb::tui
