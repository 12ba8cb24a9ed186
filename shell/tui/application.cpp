// application.cpp — desktop, event loop, routing, modal views.
#include "shell/tui/application.h"

#include <vector>

#include "os/screen.h"
#include "shell/tui/menu.h"
#include "shell/tui/status_line.h"

namespace zeb::tui {

namespace {

// Runs a text-mode user interface: it takes events from a queue or an input source, routes them to
// views and repaints the whole screen. Run is the main loop, and ExecView nests the same loop for
// a modal view, stacked in modal_, until a result is recorded for it. Keys and commands climb from
// the focused view outwards, mouse events go to the view under the pointer, and broadcasts walk
// the tree. While a modal view is up, it replaces the desktop as the root of routing. Posted
// events are served before fresh input.
Application* gApplication = nullptr;

// The high byte is the first scan line of the cursor and the low byte the last: 6 to 7 is an
// underline, 0 to 7 a full block. Bit 5 of the high byte hides it.
constexpr uint16_t kCursorNormal = 0x0607;
constexpr uint16_t kCursorBlock = 0x0007;
constexpr uint16_t kCursorHidden = 0x2000;

class OsEventSource : public EventSource {
  public:
    std::optional<Event> next(int timeoutMs) override {
        const std::optional<os::InputEvent> in = os::NextEvent(timeoutMs);
        if (!in) return std::nullopt;
        return Event::FromInput(*in);
    }
};

// Commands a modal dialog needs whatever the application disabled.
const CommandSet& DialogCommands() {
    static const CommandSet set{cmOK, cmCancel, cmYes, cmNo, cmDefault, cmDialogHelp};
    return set;
}

// Descends to the innermost child under the pointer, then offers the event outwards until a view
// takes it.
bool DeliverMouse(View* view, Event& event) {
    if (auto* group = dynamic_cast<Group*>(view)) {
        if (View* child = group->ChildAt(event.mouse.x, event.mouse.y)) {
            // Focus moves before delivery, so the child handles the press as the current view.
            // Releases and movements leave the focus alone.
            if (event.kind == Event::Kind::MouseDown && CanFocus(*child) &&
                group->Current() != child)
                child->select();
            if (DeliverMouse(child, event)) return true;
        }
    }
    return view->HandleEvent(event);
}

}  // namespace

Application* application() { return gApplication; }

Desktop::Desktop(Rect bounds) : Group(bounds) {}

void Desktop::DrawBackground(Canvas& canvas) {
    canvas.fill(0, 0, Width(), Height(), kDesktopPattern, tui::Colour(Scheme::Blue, Role::Desktop));
}

Application::Application() {
    // Set before the desktop is built, so application() already works for code reached from there.
    gApplication = this;
    SetEnabledCommands(CommandSet::all());
    desktop_ = std::make_unique<Desktop>(
        Rect{0, kDesktopTop, os::kScreenColumns, kDesktopTop + kDesktopRows});
    osSource_ = std::make_unique<OsEventSource>();
    source_ = osSource_.get();
}

Application::~Application() {
    // The source isn't owned, yet it is called here, so it must still be alive when the
    // application is destroyed.
    if (source_ != osSource_.get()) source_->Detached();
    // Modal entries and mouse capture are dropped before the views, so neither holds a pointer to
    // a destroyed view.
    modal_.clear();
    mouseCapture_ = nullptr;
    desktop_.reset();
    menuBar_.reset();
    statusLine_.reset();
    // A second application may have registered itself meanwhile; destroying the older one must not
    // clear that pointer.
    if (gApplication == this) gApplication = nullptr;
}

void Application::SetMenuBar(std::unique_ptr<MenuBar> menuBar) { menuBar_ = std::move(menuBar); }

void Application::SetStatusLine(std::unique_ptr<StatusLine> statusLine) {
    statusLine_ = std::move(statusLine);
}

// Null brings back the operating system's input. The outgoing source is told only on a real
// change, so setting the same one twice does not detach it.
void Application::SetEventSource(EventSource* source) {
    EventSource* const next = source != nullptr ? source : osSource_.get();
    if (source_ != next && source_ != osSource_.get()) source_->Detached();
    source_ = next;
}

bool Application::HandleEvent(Event& event) {
    if (event.kind != Event::Kind::CommandEvent) return false;
    if (event.command == cmQuit) {
        quitting_ = true;
        return true;
    }
    if (event.command == cmMenu && menuBar_ != nullptr) {
        // The choice is posted, not run here, so it passes through Route and its check for
        // disabled commands. Leaving the menu without a choice still counts as handled.
        if (const std::optional<Command> chosen = menuBar_->Execute(0, false)) PostCommand(*chosen);
        return true;
    }
    return false;
}

void Application::Run() {
    quitting_ = false;
    while (!quitting_) {
        // Idle work and painting come before the wait, so the screen is up to date while the loop
        // waits for input.
        IdleFocusChain();
        Redraw();
        std::optional<Event> event = NextEvent();
        if (!event) {
            // No event can mean a mere timeout; the loop ends only when no more input can come.
            if (InputEnded()) break;
            continue;
        }
        Route(*event);
    }
}

Command Application::ExecView(View* view) {
    // A view without an owner is lent to the desktop for the duration. One that already has an
    // owner stays where it is.
    const bool temporary = view->Owner() == nullptr;
    if (temporary) desktop_->InsertView(std::unique_ptr<View>(view));
    // The whole set is restored at the end, so command changes made while the view is modal don't
    // outlast it.
    const CommandSet saved = EnabledCommands();
    EnableCommands(DialogCommands());
    view->select();
    modal_.push_back({view, std::nullopt});
    // A handler may call ExecView again. The inner call pops its own entry before returning, so
    // back() is this view's entry again; it is looked up afresh because the container may have
    // grown.
    while (!modal_.back().result) {
        IdleFocusChain();
        Redraw();
        std::optional<Event> event = NextEvent();
        if (!event) {
            // Without this a modal view would loop forever once a scripted source has run out.
            if (InputEnded()) modal_.back().result = cmCancel;
            continue;
        }
        Route(*event);
    }
    const Command result = *modal_.back().result;
    modal_.pop_back();
    SetEnabledCommands(saved);
    if (temporary) (void)desktop_->remove(view).release();  // the caller owns it again
    return result;
}

// Only records the result: the ExecView loop notices it after the current event has been routed.
// Without a modal view the call does nothing.
void Application::EndModal(Command result) {
    if (!modal_.empty()) modal_.back().result = result;
}

void Application::PutEvent(const Event& event) { queue_.push_back(event); }

// The info pointer waits in the queue with the event, so what it points to must live until
// delivery.
void Application::PostCommand(Command command, void* info) {
    PutEvent(Event::CommandEvent(command, info));
}

// Handles one event to completion without waiting for input, including whatever it posts. The
// return value speaks for the first event alone.
bool Application::Dispatch(Event event) {
    const bool used = Route(event);
    while (!queue_.empty()) {
        Event queued = queue_.front();
        // Taken off before routing, because a handler may post more events or start a modal loop
        // that reads this same queue.
        queue_.pop_front();
        Route(queued);
    }
    IdleFocusChain();
    Redraw();
    return used;
}

bool Application::Route(Event& event) {
    switch (event.kind) {
        case Event::Kind::Nothing:
            return false;
        case Event::Kind::CommandEvent:
            if (event.command == cmQuit) {
                // Quitting is never disabled and ends every modal view.
                HandleEvent(event);
                // Modal views are cancelled only once HandleEvent has set quitting_. Each nested
                // ExecView then returns, and Run stops last.
                if (quitting_)
                    for (Modal& m : modal_) m.result = cmCancel;
                return true;
            }
            if (!CommandEnabled(event.command)) return false;
            return RouteFocused(event);
        case Event::Kind::Key:
            return RouteFocused(event);
        case Event::Kind::Broadcast: {
            // With a modal view up, the broadcast stays inside it, and the application's own
            // handler is left out too.
            View* root = modal_.empty() ? desktop_.get() : modal_.back().view;
            if (Message(root, event.command, event.info)) return true;
            return modal_.empty() && HandleEvent(event);
        }
        default:
            // Mouse events report true even when no view used them.
            RouteMouse(event);
            return true;
    }
}

bool Application::RouteFocused(Event& event) {
    View* root = modal_.empty() ? desktop_.get() : modal_.back().view;
    std::vector<View*> chain;
    // The path of current views is collected first, then walked from the innermost view back to
    // the root. A handler that destroys a view on this path must return true, since the walk would
    // otherwise go on to use the stored pointers.
    for (View* v = root; v != nullptr;) {
        chain.push_back(v);
        auto* g = dynamic_cast<Group*>(v);
        v = g != nullptr ? g->Current() : nullptr;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->HandleEvent(event)) return true;
    if (event.kind == Event::Kind::Key) {
        // The menu bar gets keys only when nothing is modal; the status line gets them in dialogs
        // as well.
        if (modal_.empty() && menuBar_ != nullptr && menuBar_->HandleEvent(event)) return true;
        if (statusLine_ != nullptr && statusLine_->HandleEvent(event)) return true;
    }
    return modal_.empty() && HandleEvent(event);
}

void Application::RouteMouse(Event& event) {
    if (mouseCapture_ != nullptr) {
        View* target = mouseCapture_;
        // Capture ends before the release is delivered, so the target may capture again or go away
        // while handling it.
        if (event.kind == Event::Kind::MouseUp) mouseCapture_ = nullptr;
        target->HandleEvent(event);
        return;
    }
    // Tested ahead of the modal view, so the status line can be clicked during a dialog.
    if (statusLine_ != nullptr && statusLine_->ContainsScreenPoint(event.mouse.x, event.mouse.y)) {
        statusLine_->HandleEvent(event);
        return;
    }
    if (!modal_.empty()) {
        View* modal = modal_.back().view;
        if (modal->ContainsScreenPoint(event.mouse.x, event.mouse.y)) DeliverMouse(modal, event);
        // Clicks outside the modal view are swallowed.
        return;
    }
    if (menuBar_ != nullptr && menuBar_->ContainsScreenPoint(event.mouse.x, event.mouse.y)) {
        menuBar_->HandleEvent(event);
        return;
    }
    if (desktop_->ContainsScreenPoint(event.mouse.x, event.mouse.y))
        DeliverMouse(desktop_.get(), event);
}

void Application::IdleFocusChain() {
    View* root = modal_.empty() ? desktop_.get() : modal_.back().view;
    for (View* v = root; v != nullptr;) {
        // Idle runs before Current is read, so a focus change made by Idle is followed in the same
        // pass.
        v->Idle();
        auto* g = dynamic_cast<Group*>(v);
        v = g != nullptr ? g->Current() : nullptr;
    }
}

void Application::Redraw() {
    Canvas screen = Canvas::screen();
    {
        Canvas c = screen.Sub(desktop_->Bounds());
        desktop_->Draw(c);
    }
    if (menuBar_ != nullptr) {
        Canvas c = screen.Sub(menuBar_->Bounds());
        menuBar_->Draw(c);
    }
    if (statusLine_ != nullptr) {
        Canvas c = screen.Sub(statusLine_->Bounds());
        statusLine_->Draw(c);
    }
    if (menuBar_ != nullptr && menuBar_->ActiveTitle() >= 0) {
        // Drawn last and on the full screen canvas, because the list hangs over the desktop. The
        // early return leaves the cursor hidden while a menu is open.
        menuBar_->DrawDropDown(screen);
        os::SetCursorShape(kCursorHidden);
        return;
    }
    // The cursor of the focused view, when it shows inside the view.
    View* leaf = modal_.empty() ? desktop_.get() : modal_.back().view;
    while (auto* g = dynamic_cast<Group*>(leaf)) {
        if (g->Current() == nullptr) break;
        leaf = g->Current();
    }
    const std::optional<Point> pos = leaf->CursorPosition();
    // A position outside the view, for instance after scrolling, hides the cursor instead of
    // drawing it over a neighbour.
    if (pos && leaf->Extent().contains(*pos)) {
        const Point o = leaf->screenOrigin();
        // View coordinates start at 0 and screen positions at 1: origin (10, 5) with cursor (3, 2)
        // gives (14, 8).
        os::SetCursorPosition(o.x + pos->x + 1, o.y + pos->y + 1);
        os::SetCursorShape(leaf->CursorBlock() ? kCursorBlock : kCursorNormal);
    } else {
        os::SetCursorShape(kCursorHidden);
    }
}

uint16_t Application::CurrentHelpContext() const {
    if (menuHelpContext_) return *menuHelpContext_;
    const View* root = modal_.empty() ? desktop_.get() : modal_.back().view;
    return root->CurrentHelpContext();
}

std::optional<Event> Application::NextEvent(int timeoutMs) {
    if (!queue_.empty()) {
        Event e = queue_.front();
        queue_.pop_front();
        return e;
    }
    if (source_->Ended()) return std::nullopt;
    return source_->next(timeoutMs);
}

// Queued events still count as input, so a command posted by the last scripted key is carried out
// before the loop ends.
bool Application::InputEnded() const { return queue_.empty() && source_->Ended(); }

void Application::ForgetView(View* view) {
    if (mouseCapture_ == view) mouseCapture_ = nullptr;
    // Cancels the loop of a modal view that is going away, but keeps a result already recorded.
    // The pointer is only compared, not followed.
    for (Modal& m : modal_)
        if (m.view == view && !m.result) m.result = cmCancel;
}

// Offers the broadcast to the receiver first, then depth first to its children, and stops at the
// first view that takes it.
bool Message(View* receiver, Command command, void* info) {
    if (receiver == nullptr) return false;
    Event e = Event::BroadcastEvent(command, info);
    if (receiver->HandleEvent(e)) return true;
    if (auto* g = dynamic_cast<Group*>(receiver)) {
        std::vector<View*> kids;
        // The pointers are copied because a handler may insert or reorder children, which would
        // upset a loop over the live list.
        for (const auto& c : g->Children()) kids.push_back(c.get());
        for (View* k : kids)
            if (Message(k, command, info)) return true;
    }
    return false;
}

}  // namespace zeb::tui
