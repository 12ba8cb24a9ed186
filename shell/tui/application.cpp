// application.cpp — desktop, event loop, routing, modal views.
#include "shell/tui/application.h"

#include <vector>

#include "os/screen.h"
#include "shell/tui/menu.h"
#include "shell/tui/status_line.h"

namespace zeb::tui {

namespace {

Application* gApplication = nullptr;

constexpr uint16_t kCursorNormal = 0x0607;
constexpr uint16_t kCursorBlock = 0x0007;
constexpr uint16_t kCursorHidden = 0x2000;

class OsEventSource : public EventSource {
public:
    std::optional<Event> next(int timeoutMs) override {
        const std::optional<os::InputEvent> in = os::NextEvent(timeoutMs);
        if (!in) return std::nullopt;
        return Event::fromInput(*in);
    }
};

// Commands a modal dialog needs whatever the application disabled.
const CommandSet& dialogCommands() {
    static const CommandSet set{cmOK, cmCancel, cmYes, cmNo, cmDefault, cmDialogHelp};
    return set;
}

bool deliverMouse(View* view, Event& event) {
    if (auto* group = dynamic_cast<Group*>(view)) {
        if (View* child = group->childAt(event.mouse.x, event.mouse.y)) {
            if (event.kind == Event::Kind::MouseDown && canFocus(*child) &&
                group->current() != child)
                child->select();
            if (deliverMouse(child, event)) return true;
        }
    }
    return view->handleEvent(event);
}

}  // namespace

Application* application() { return gApplication; }

Desktop::Desktop(Rect bounds) : Group(bounds) {}

void Desktop::drawBackground(Canvas& canvas) {
    canvas.fill(0, 0, width(), height(), kDesktopPattern, tui::colour(Scheme::Blue, Role::Desktop));
}

Application::Application() {
    gApplication = this;
    setEnabledCommands(CommandSet::all());
    desktop_ = std::make_unique<Desktop>(Rect{0, kDesktopTop, os::kScreenColumns,
                                              kDesktopTop + kDesktopRows});
    osSource_ = std::make_unique<OsEventSource>();
    source_ = osSource_.get();
}

Application::~Application() {
    if (source_ != osSource_.get()) source_->detached();
    modal_.clear();
    mouseCapture_ = nullptr;
    desktop_.reset();
    menuBar_.reset();
    statusLine_.reset();
    if (gApplication == this) gApplication = nullptr;
}

void Application::setMenuBar(std::unique_ptr<MenuBar> menuBar) { menuBar_ = std::move(menuBar); }

void Application::setStatusLine(std::unique_ptr<StatusLine> statusLine) {
    statusLine_ = std::move(statusLine);
}

void Application::setEventSource(EventSource* source) {
    EventSource* const next = source != nullptr ? source : osSource_.get();
    if (source_ != next && source_ != osSource_.get()) source_->detached();
    source_ = next;
}

bool Application::handleEvent(Event& event) {
    if (event.kind != Event::Kind::CommandEvent) return false;
    if (event.command == cmQuit) {
        quitting_ = true;
        return true;
    }
    if (event.command == cmMenu && menuBar_ != nullptr) {
        if (const std::optional<Command> chosen = menuBar_->execute(0, false))
            postCommand(*chosen);
        return true;
    }
    return false;
}

void Application::run() {
    quitting_ = false;
    while (!quitting_) {
        idleFocusChain();
        redraw();
        std::optional<Event> event = nextEvent();
        if (!event) {
            if (inputEnded()) break;
            continue;
        }
        route(*event);
    }
}

Command Application::execView(View* view) {
    const bool temporary = view->owner() == nullptr;
    if (temporary) desktop_->insertView(std::unique_ptr<View>(view));
    const CommandSet saved = enabledCommands();
    enableCommands(dialogCommands());
    view->select();
    modal_.push_back({view, std::nullopt});
    while (!modal_.back().result) {
        idleFocusChain();
        redraw();
        std::optional<Event> event = nextEvent();
        if (!event) {
            if (inputEnded()) modal_.back().result = cmCancel;
            continue;
        }
        route(*event);
    }
    const Command result = *modal_.back().result;
    modal_.pop_back();
    setEnabledCommands(saved);
    if (temporary) (void)desktop_->remove(view).release();  // the caller owns it again
    return result;
}

void Application::endModal(Command result) {
    if (!modal_.empty()) modal_.back().result = result;
}

void Application::putEvent(const Event& event) { queue_.push_back(event); }

void Application::postCommand(Command command, void* info) {
    putEvent(Event::commandEvent(command, info));
}

bool Application::dispatch(Event event) {
    const bool used = route(event);
    while (!queue_.empty()) {
        Event queued = queue_.front();
        queue_.pop_front();
        route(queued);
    }
    idleFocusChain();
    redraw();
    return used;
}

bool Application::route(Event& event) {
    switch (event.kind) {
    case Event::Kind::Nothing: return false;
    case Event::Kind::CommandEvent:
        if (event.command == cmQuit) {
            // Quitting is never disabled and ends every modal view.
            handleEvent(event);
            if (quitting_)
                for (Modal& m : modal_) m.result = cmCancel;
            return true;
        }
        if (!commandEnabled(event.command)) return false;
        return routeFocused(event);
    case Event::Kind::Key: return routeFocused(event);
    case Event::Kind::Broadcast: {
        View* root = modal_.empty() ? desktop_.get() : modal_.back().view;
        if (message(root, event.command, event.info)) return true;
        return modal_.empty() && handleEvent(event);
    }
    default: routeMouse(event); return true;
    }
}

bool Application::routeFocused(Event& event) {
    View* root = modal_.empty() ? desktop_.get() : modal_.back().view;
    std::vector<View*> chain;
    for (View* v = root; v != nullptr;) {
        chain.push_back(v);
        auto* g = dynamic_cast<Group*>(v);
        v = g != nullptr ? g->current() : nullptr;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->handleEvent(event)) return true;
    if (event.kind == Event::Kind::Key) {
        if (modal_.empty() && menuBar_ != nullptr && menuBar_->handleEvent(event)) return true;
        if (statusLine_ != nullptr && statusLine_->handleEvent(event)) return true;
    }
    return modal_.empty() && handleEvent(event);
}

void Application::routeMouse(Event& event) {
    if (mouseCapture_ != nullptr) {
        View* target = mouseCapture_;
        if (event.kind == Event::Kind::MouseUp) mouseCapture_ = nullptr;
        target->handleEvent(event);
        return;
    }
    if (statusLine_ != nullptr && statusLine_->containsScreenPoint(event.mouse.x, event.mouse.y)) {
        statusLine_->handleEvent(event);
        return;
    }
    if (!modal_.empty()) {
        View* modal = modal_.back().view;
        if (modal->containsScreenPoint(event.mouse.x, event.mouse.y)) deliverMouse(modal, event);
        return;
    }
    if (menuBar_ != nullptr && menuBar_->containsScreenPoint(event.mouse.x, event.mouse.y)) {
        menuBar_->handleEvent(event);
        return;
    }
    if (desktop_->containsScreenPoint(event.mouse.x, event.mouse.y))
        deliverMouse(desktop_.get(), event);
}

void Application::idleFocusChain() {
    View* root = modal_.empty() ? desktop_.get() : modal_.back().view;
    for (View* v = root; v != nullptr;) {
        v->idle();
        auto* g = dynamic_cast<Group*>(v);
        v = g != nullptr ? g->current() : nullptr;
    }
}

void Application::redraw() {
    Canvas screen = Canvas::screen();
    {
        Canvas c = screen.sub(desktop_->bounds());
        desktop_->draw(c);
    }
    if (menuBar_ != nullptr) {
        Canvas c = screen.sub(menuBar_->bounds());
        menuBar_->draw(c);
    }
    if (statusLine_ != nullptr) {
        Canvas c = screen.sub(statusLine_->bounds());
        statusLine_->draw(c);
    }
    if (menuBar_ != nullptr && menuBar_->activeTitle() >= 0) {
        menuBar_->drawDropDown(screen);
        os::SetCursorShape(kCursorHidden);
        return;
    }
    // The cursor of the focused view, when it shows inside the view.
    View* leaf = modal_.empty() ? desktop_.get() : modal_.back().view;
    while (auto* g = dynamic_cast<Group*>(leaf)) {
        if (g->current() == nullptr) break;
        leaf = g->current();
    }
    const std::optional<Point> pos = leaf->cursorPosition();
    if (pos && leaf->extent().contains(*pos)) {
        const Point o = leaf->screenOrigin();
        os::SetCursorPosition(o.x + pos->x + 1, o.y + pos->y + 1);
        os::SetCursorShape(leaf->cursorBlock() ? kCursorBlock : kCursorNormal);
    } else {
        os::SetCursorShape(kCursorHidden);
    }
}

uint16_t Application::currentHelpContext() const {
    if (menuHelpContext_) return *menuHelpContext_;
    const View* root = modal_.empty() ? desktop_.get() : modal_.back().view;
    return root->currentHelpContext();
}

std::optional<Event> Application::nextEvent(int timeoutMs) {
    if (!queue_.empty()) {
        Event e = queue_.front();
        queue_.pop_front();
        return e;
    }
    if (source_->ended()) return std::nullopt;
    return source_->next(timeoutMs);
}

bool Application::inputEnded() const { return queue_.empty() && source_->ended(); }

void Application::forgetView(View* view) {
    if (mouseCapture_ == view) mouseCapture_ = nullptr;
    for (Modal& m : modal_)
        if (m.view == view && !m.result) m.result = cmCancel;
}

bool message(View* receiver, Command command, void* info) {
    if (receiver == nullptr) return false;
    Event e = Event::broadcastEvent(command, info);
    if (receiver->handleEvent(e)) return true;
    if (auto* g = dynamic_cast<Group*>(receiver)) {
        std::vector<View*> kids;
        for (const auto& c : g->children()) kids.push_back(c.get());
        for (View* k : kids)
            if (message(k, command, info)) return true;
    }
    return false;
}

}  // namespace zeb::tui
