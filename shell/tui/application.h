// application.h — the application: desktop, menu bar, status line, event loop, modal views.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "shell/tui/event.h"
#include "shell/tui/view.h"

namespace zeb::tui {

class MenuBar;
class StatusLine;

// Where the event loop takes its input: the os keyboard and mouse unless replaced (tests).
class EventSource {
  public:
    virtual ~EventSource() = default;
    // The next event, waiting at most timeoutMs (-1: until one comes). Nothing on a timeout.
    virtual std::optional<Event> next(int timeoutMs) = 0;
    // True once the source has nothing more to give: every modal loop and Run() then end
    // (modal views with cmCancel), so a test script that runs out never hangs.
    virtual bool Ended() const { return false; }
    // The application stops taking input from this source: another one replaced it, or the
    // application ends. A source that outlives its application must not call it after this.
    virtual void Detached() {}
};

// The area between menu bar and status line (screen rows 2 to 24): a blue pattern behind the
// windows. Window bounds are relative to it.
class Desktop : public Group {
  public:
    explicit Desktop(Rect bounds);

  protected:
    void DrawBackground(Canvas& canvas) override;
};

// The one application object. Create it (a derived class), give it a menu bar and a status
// line, insert windows into desktop(), call Run().
//
// Routing: a key goes to the focused view, then up its owners to the desktop, then to the menu
// bar and the status line (which turn keys into commands), then to the application's
// handleEvent. A command goes the same way through the focused chain, then to the application.
// Disabled commands are dropped before routing; routing stops at the first true. While a modal
// view runs, the chain ends at the modal view, the menu bar is not asked and the application
// sees nothing. Mouse events go to the front-most view under the pointer.
class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Handles what the routing left over (commands of the application). The base handles
    // cmQuit (ends run) and cmMenu (opens the menu bar).
    virtual bool HandleEvent(Event& event);

    Desktop& desktop() { return *desktop_; }
    MenuBar* menuBar() { return menuBar_.get(); }
    StatusLine* statusLine() { return statusLine_.get(); }
    void SetMenuBar(std::unique_ptr<MenuBar> menuBar);
    void SetStatusLine(std::unique_ptr<StatusLine> statusLine);
    void SetEventSource(EventSource* source);  // nullptr: the os input again

    // Runs the event loop until cmQuit arrives or the event source ends; restores nothing.
    void Run();
    // Posts cmQuit.
    void Quit() { PostCommand(cmQuit); }
    bool Quitting() const { return quitting_; }

    // Runs a view modally. A view without an owner is put into the desktop for the run and
    // taken out again (the caller keeps owning it). While it runs, the dialog commands (cmOK,
    // cmCancel, cmYes, cmNo, cmDefault, cmDialogHelp) are enabled; the command set is restored
    // afterwards. Returns the command that ended it (cmCancel when the event source ended).
    Command ExecView(View* view);
    // Ends the innermost modal view with a result.
    void EndModal(Command result);
    View* ModalView() const { return modal_.empty() ? nullptr : modal_.back().view; }

    // Queues an event; queued events come before new input.
    void PutEvent(const Event& event);
    void PostCommand(Command command, void* info = nullptr);
    // Routes one event as the loop does (disabled commands dropped), then every queued event,
    // then redraws. For tests and for code that must deliver an event now.
    bool Dispatch(Event event);
    // Routes one event without draining the queue or redrawing. Returns whether it was used.
    bool Route(Event& event);

    // Draws the whole screen into the screen model and places the cursor.
    void Redraw();
    // The help context the status line follows: the highlighted menu item's while a menu is
    // open, otherwise the focused view's.
    uint16_t CurrentHelpContext() const;
    void SetMenuHelpContext(std::optional<uint16_t> context) { menuHelpContext_ = context; }

    // Takes the next event: queued ones first, then the event source. Nothing when the source
    // has ended (or on a timeout).
    std::optional<Event> NextEvent(int timeoutMs = -1);
    bool InputEnded() const;
    // The view that gets every mouse event until the button is released (dragging).
    void CaptureMouse(View* view) { mouseCapture_ = view; }
    // Drops every reference to a view that is being destroyed.
    void ForgetView(View* view);

  private:
    struct Modal {
        View* view;
        std::optional<Command> result;
    };
    void RouteMouse(Event& event);
    bool RouteFocused(Event& event);
    void IdleFocusChain();

    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<MenuBar> menuBar_;
    std::unique_ptr<StatusLine> statusLine_;
    EventSource* source_ = nullptr;
    std::unique_ptr<EventSource> osSource_;
    std::deque<Event> queue_;
    std::vector<Modal> modal_;
    std::optional<uint16_t> menuHelpContext_;
    View* mouseCapture_ = nullptr;
    bool quitting_ = false;
};

// The running application (the last one created and not yet destroyed), or nullptr.
Application* application();

// Sends a broadcast to a view: the view's handleEvent first, then (for a group) each child's,
// until one uses it. Returns whether one did.
bool Message(View* receiver, Command command, void* info = nullptr);

// Screen rows: the menu bar is screen row 0, the desktop rows 1..23, the status line row 24.
constexpr int kDesktopTop = 1;
constexpr int kDesktopRows = 23;

}  // namespace zeb::tui
