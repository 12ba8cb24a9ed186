// critical_error.h — the application's critical-error handler: a question on the status row.
#pragma once

#include <string>
#include <string_view>

#include "os/critical.h"

namespace zeb::tui {

// What the handler shows: a text per critical-error code and the question; Enter or the
// retry letter retries, Esc or the fail letter fails.
struct CriticalErrorTexts {
    std::string writeProtected = "Diskette ist schreibgesch\x81tzt";
    std::string notReady = "Laufwerk ist nicht bereit";
    std::string writeFault = "Schreibfehler";
    std::string readFault = "Lesefehler";
    std::string other = "Diskettenfehler";
    std::string question = "  (W)iederholen  (A)bbruch";
    char retryLetter = 'W';
    char failLetter = 'A';
};

// Installs the handler (os::SetCriticalErrorHandler) with these texts. The handler draws the
// text and question on the bottom screen row with the cursor behind it, dims the rest of the
// screen, rings the bell, waits for an answer key, and restores the screen.
void InstallCriticalErrorHandler(CriticalErrorTexts texts = {});
// The answer the installed handler gives for a code (reads keys through the application's
// event source). Exposed for tests.
os::CriticalAnswer AskCriticalError(int code);

}  // namespace zeb::tui
