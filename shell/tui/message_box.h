// message_box.h — message boxes: information, error and confirmation.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/tui/canvas.h"
#include "shell/tui/event.h"
#include "shell/tui/format.h"

namespace zeb::tui {

enum class MessageKind {
    Information,   // "Information", button "~O~K"
    Error,         // "Fehler", button "~O~K"
    Confirmation,  // "Bestätigung", buttons "~J~a" and "~N~ein"
    Question,      // "Bestätigung", buttons "~J~a", "~N~ein" and "Abbruch"
};

// Title and button texts (code page 437).
inline constexpr std::string_view kInformationTitle = "Information";
inline constexpr std::string_view kErrorTitle = "Fehler";
inline constexpr std::string_view kConfirmationTitle = "Best\x84tigung";
inline constexpr std::string_view kOkText = "~O~K";
inline constexpr std::string_view kYesText = "~J~a";
inline constexpr std::string_view kNoText = "~N~ein";
inline constexpr std::string_view kCancelText = "Abbruch";

// Size of a message box: 40 columns by 9 rows, centred on the desktop.
constexpr int kMessageBoxWidth = 40;
constexpr int kMessageBoxHeight = 9;

// Shows the text wrapped in a box and waits for a button. Returns cmOK (information, error),
// cmYes or cmNo (confirmation), cmYes, cmNo or cmCancel (question), cmCancel after Esc; only
// cmYes counts as Yes.
Command MessageBox(std::string_view text, MessageKind kind);
// The text built by formatText first.
Command MessageBox(MessageKind kind, std::string_view format,
                   std::initializer_list<FormatArg> args);
// The same box at given bounds relative to the desktop (the 60x10 three-line error box).
Command MessageBoxRect(Rect bounds, std::string_view text, MessageKind kind);
// Where a box of the given bounds is drawn for the text: as given when the wrapped text fits;
// otherwise wide enough for its longest word and tall enough for its lines (then wider, at the
// desktop's height), grown about its centre and kept on the desktop.
Rect MessageBoxBounds(Rect bounds, std::string_view text);

// Whether a message-box answer counts as Yes.
inline bool IsYes(Command answer) { return answer == cmYes; }

}  // namespace zeb::tui
