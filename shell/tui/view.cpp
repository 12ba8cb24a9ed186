// view.cpp — views and groups.
#include "shell/tui/view.h"

#include <algorithm>

#include "os/screen.h"
#include "shell/tui/application.h"
#include "shell/tui/window.h"

namespace zeb::tui {

View::View(Rect bounds) : bounds_(bounds) {}

View::~View() {
    if (Application* app = application()) app->forgetView(this);
}

void View::draw(Canvas&) {}
bool View::handleEvent(Event&) { return false; }
bool View::handleHotKey(const Event&, bool) { return false; }
void View::focusChanged(bool) {}
void View::idle() {}

Point View::screenOrigin() const {
    Point p{bounds_.ax, bounds_.ay};
    for (const Group* g = owner_; g != nullptr; g = g->owner_) {
        p.x += g->bounds_.ax;
        p.y += g->bounds_.ay;
    }
    return p;
}

Point View::toLocal(int screenX, int screenY) const {
    const Point o = screenOrigin();
    return {screenX - o.x, screenY - o.y};
}

bool View::containsScreenPoint(int screenX, int screenY) const {
    return extent().contains(toLocal(screenX, screenY));
}

bool View::isFocused() const {
    const View* v = this;
    while (v->owner_ != nullptr) {
        if (v->owner_->current() != v) return false;
        v = v->owner_;
    }
    const Application* app = application();
    return app != nullptr && v == &const_cast<Application*>(app)->desktop();
}

void View::select() {
    if (!canFocus(*this) || owner_ == nullptr) return;
    owner_->setCurrent(this);
    if (options & kOptionTopSelect) owner_->bringToFront(this);
    if (owner_->owner_ != nullptr) owner_->select();
}

void View::drawView() {
    if (Application* app = application()) {
        app->redraw();
        os::PresentScreen();
    }
}

Scheme View::scheme() const {
    for (const View* v = this; v != nullptr; v = v->owner_)
        if (const auto* w = dynamic_cast<const Window*>(v)) return w->windowScheme;
    return Scheme::Blue;
}

uint8_t View::colour(Role role) const { return tui::colour(scheme(), role); }

bool canFocus(const View& view) {
    return view.visible && !view.disabled && (view.options & kOptionSelectable) != 0;
}

Group::Group(Rect bounds) : View(bounds) {}

Group::~Group() {
    // Children go first, front to back, while the group still exists.
    current_ = nullptr;
    while (!children_.empty()) children_.pop_back();
}

void Group::drawBackground(Canvas&) {}

void Group::draw(Canvas& canvas) {
    drawBackground(canvas);
    const uint8_t shadow = tui::colour(Scheme::Blue, Role::Shadow);
    for (const auto& child : children_) {
        if (!child->visible) continue;
        Canvas sub = canvas.sub(child->bounds());
        child->draw(sub);
        if (child->options & kOptionShadow) {
            const Rect b = child->bounds();
            canvas.shade(b.bx, b.ay + 1, 2, b.height(), shadow);
            canvas.shade(b.ax + 2, b.by, b.width(), 1, shadow);
        }
    }
}

void Group::focusChanged(bool focused) {
    if (current_ != nullptr) current_->focusChanged(focused);
}

void Group::idle() {}

uint16_t Group::currentHelpContext() const {
    const uint16_t inner = current_ != nullptr ? current_->currentHelpContext() : 0;
    return inner != 0 ? inner : helpContext;
}

View* Group::insertView(std::unique_ptr<View> view) {
    View* raw = view.get();
    raw->owner_ = this;
    if (raw->options & kOptionCentered) {
        raw->moveTo((width() - raw->width()) / 2, (height() - raw->height()) / 2);
    }
    children_.push_back(std::move(view));
    if (canFocus(*raw) && (current_ == nullptr || (raw->options & kOptionTopSelect)))
        setCurrent(raw);
    return raw;
}

View* Group::insertBehind(std::unique_ptr<View> view) {
    View* raw = view.get();
    raw->owner_ = this;
    children_.insert(children_.begin(), std::move(view));
    if (current_ == nullptr && canFocus(*raw)) setCurrent(raw);
    return raw;
}

std::unique_ptr<View> Group::remove(View* view) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [view](const auto& c) { return c.get() == view; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<View> out = std::move(*it);
    children_.erase(it);
    if (current_ == view) {
        const bool wasFocused = isFocused();
        current_ = nullptr;
        if (wasFocused) view->focusChanged(false);
        for (auto r = children_.rbegin(); r != children_.rend(); ++r) {
            if (canFocus(**r)) {
                setCurrent(r->get());
                break;
            }
        }
    }
    out->owner_ = nullptr;
    return out;
}

void Group::setCurrent(View* view) {
    if (current_ == view) return;
    const bool focused = isFocused();
    View* old = current_;
    current_ = nullptr;
    if (old != nullptr && focused) old->focusChanged(false);
    current_ = view;
    if (view != nullptr && focused) view->focusChanged(true);
}

void Group::bringToFront(View* view) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [view](const auto& c) { return c.get() == view; });
    if (it == children_.end() || it + 1 == children_.end()) return;
    std::unique_ptr<View> v = std::move(*it);
    children_.erase(it);
    children_.push_back(std::move(v));
}

void Group::focusNext(bool forward) {
    const int n = static_cast<int>(children_.size());
    if (n == 0) return;
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (children_[i].get() == current_) start = i;
    for (int step = 1; step <= n; ++step) {
        int i = forward ? start + step : start - step;
        if (start < 0 && !forward) i = n - step;
        i = ((i % n) + n) % n;
        if (canFocus(*children_[i])) {
            children_[i]->select();
            return;
        }
    }
}

View* Group::childAt(int screenX, int screenY) const {
    for (auto r = children_.rbegin(); r != children_.rend(); ++r)
        if ((*r)->visible && (*r)->containsScreenPoint(screenX, screenY)) return r->get();
    return nullptr;
}

}  // namespace zeb::tui
