// view.cpp — views and groups.
#include "shell/tui/view.h"

#include <algorithm>

#include "os/screen.h"
#include "shell/tui/application.h"
#include "shell/tui/window.h"

namespace zeb::tui {

// Keeps a tree of views in which each group owns its children, and answers where a view lies, who
// has the focus and what is drawn on top. One vector per group serves as both z-order and Tab
// order, with the front-most child last. The focus is the chain of current_ pointers down from the
// desktop, so changing it in a group outside that chain sends no FocusChanged. Screen positions
// are worked out by climbing the owners, since bounds are relative.
View::View(Rect bounds) : bounds_(bounds) {}

View::~View() {
    // The application may still refer to this view, so it is told before the memory goes.
    if (Application* app = application()) app->ForgetView(this);
}

void View::Draw(Canvas&) {}
bool View::HandleEvent(Event&) { return false; }
bool View::HandleHotKey(const Event&, bool) { return false; }
void View::FocusChanged(bool) {}
void View::Idle() {}

Point View::screenOrigin() const {
    Point p{bounds_.ax, bounds_.ay};
    // Adds up the offsets of the owners: a view at (1,1) in a window at (10,5) on a desktop at
    // (0,1) gives (11,7).
    for (const Group* g = owner_; g != nullptr; g = g->owner_) {
        p.x += g->bounds_.ax;
        p.y += g->bounds_.ay;
    }
    return p;
}

Point View::ToLocal(int screenX, int screenY) const {
    const Point o = screenOrigin();
    return {screenX - o.x, screenY - o.y};
}

bool View::ContainsScreenPoint(int screenX, int screenY) const {
    return Extent().contains(ToLocal(screenX, screenY));
}

// Each step up must find the view as its owner's current one, and the climb must end at the
// desktop. A view in a removed window is therefore not focused, even if it is current there.
bool View::IsFocused() const {
    const View* v = this;
    while (v->owner_ != nullptr) {
        if (v->owner_->Current() != v) return false;
        v = v->owner_;
    }
    const Application* app = application();
    return app != nullptr && v == &const_cast<Application*>(app)->desktop();
}

void View::select() {
    if (!CanFocus(*this) || owner_ == nullptr) return;
    owner_->SetCurrent(this);
    if (options & kOptionTopSelect) owner_->BringToFront(this);
    // Goes up until a group without an owner. If an owner cannot take the focus the climb stops
    // there, yet this view stays current inside it.
    if (owner_->owner_ != nullptr) owner_->select();
}

void View::DrawView() {
    if (Application* app = application()) {
        app->Redraw();
        os::PresentScreen();
    }
}

Scheme View::scheme() const {
    for (const View* v = this; v != nullptr; v = v->owner_)
        if (const auto* w = dynamic_cast<const Window*>(v)) return w->windowScheme;
    return Scheme::Blue;
}

uint8_t View::Colour(Role role) const { return tui::Colour(scheme(), role); }

bool CanFocus(const View& view) {
    return view.visible && !view.disabled && (view.options & kOptionSelectable) != 0;
}

Group::Group(Rect bounds) : View(bounds) {}

Group::~Group() {
    // Children go first, front to back, while the group still exists.
    current_ = nullptr;
    while (!children_.empty()) children_.pop_back();
}

void Group::DrawBackground(Canvas&) {}

void Group::Draw(Canvas& canvas) {
    DrawBackground(canvas);
    const uint8_t shadow = tui::Colour(Scheme::Blue, Role::Shadow);
    // Back to front, so that later children cover earlier ones and their shadows.
    for (const auto& child : children_) {
        if (!child->visible) continue;
        Canvas sub = canvas.Sub(child->Bounds());
        child->Draw(sub);
        if (child->options & kOptionShadow) {
            const Rect b = child->Bounds();
            // The shadow lies outside the child, so it goes on the group's canvas. For a child
            // over columns 10..49 and rows 5..14 it shades columns 50..51 in rows 6..15, and row
            // 15 from column 12 to 51.
            canvas.Shade(b.bx, b.ay + 1, 2, b.Height(), shadow);
            canvas.Shade(b.ax + 2, b.by, b.Width(), 1, shadow);
        }
    }
}

void Group::FocusChanged(bool focused) {
    if (current_ != nullptr) current_->FocusChanged(focused);
}

void Group::Idle() {}

uint16_t Group::CurrentHelpContext() const {
    const uint16_t inner = current_ != nullptr ? current_->CurrentHelpContext() : 0;
    return inner != 0 ? inner : helpContext;
}

View* Group::InsertView(std::unique_ptr<View> view) {
    View* raw = view.get();
    raw->owner_ = this;
    if (raw->options & kOptionCentered) {
        raw->MoveTo((Width() - raw->Width()) / 2, (Height() - raw->Height()) / 2);
    }
    children_.push_back(std::move(view));
    // A plain control becomes current only if none is yet, so the first selectable one keeps the
    // focus while a dialog is filled. A top-select view takes over at once.
    if (CanFocus(*raw) && (current_ == nullptr || (raw->options & kOptionTopSelect)))
        SetCurrent(raw);
    return raw;
}

View* Group::InsertBehind(std::unique_ptr<View> view) {
    View* raw = view.get();
    raw->owner_ = this;
    children_.insert(children_.begin(), std::move(view));
    if (current_ == nullptr && CanFocus(*raw)) SetCurrent(raw);
    return raw;
}

std::unique_ptr<View> Group::remove(View* view) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [view](const auto& c) { return c.get() == view; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<View> out = std::move(*it);
    children_.erase(it);
    if (current_ == view) {
        const bool wasFocused = IsFocused();
        // Cleared before the view is told, so it no longer counts as focused in its FocusChanged.
        // The owner pointer is still set then and is cut at the end.
        current_ = nullptr;
        if (wasFocused) view->FocusChanged(false);
        // From the back of the vector, so the front-most selectable child follows.
        for (auto r = children_.rbegin(); r != children_.rend(); ++r) {
            if (CanFocus(**r)) {
                SetCurrent(r->get());
                break;
            }
        }
    }
    out->owner_ = nullptr;
    return out;
}

void Group::SetCurrent(View* view) {
    if (current_ == view) return;
    const bool focused = IsFocused();
    View* old = current_;
    // While the old view hears of its loss there is no current view; the new one is set before it
    // hears of its gain. Both calls depend on whether this group was on the focus chain
    // beforehand.
    current_ = nullptr;
    if (old != nullptr && focused) old->FocusChanged(false);
    current_ = view;
    if (view != nullptr && focused) view->FocusChanged(true);
}

void Group::BringToFront(View* view) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [view](const auto& c) { return c.get() == view; });
    if (it == children_.end() || it + 1 == children_.end()) return;
    std::unique_ptr<View> v = std::move(*it);
    children_.erase(it);
    // Moving the child to the end also changes the order in which FocusNext walks.
    children_.push_back(std::move(v));
}

void Group::FocusNext(bool forward) {
    const int n = static_cast<int>(children_.size());
    if (n == 0) return;
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (children_[i].get() == current_) start = i;
    for (int step = 1; step <= n; ++step) {
        int i = forward ? start + step : start - step;
        if (start < 0 && !forward) i = n - step;
        // Wraps both ways, as % can be negative: with 3 children, 3 becomes 0 and -1 becomes 2.
        // With no current child, the walk starts at the first or the last one.
        i = ((i % n) + n) % n;
        if (CanFocus(*children_[i])) {
            children_[i]->select();
            return;
        }
    }
}

View* Group::ChildAt(int screenX, int screenY) const {
    // Front to back, the reverse of drawing, so the hit is the child seen at that point.
    for (auto r = children_.rbegin(); r != children_.rend(); ++r)
        if ((*r)->visible && (*r)->ContainsScreenPoint(screenX, screenY)) return r->get();
    return nullptr;
}

}  // namespace zeb::tui
