// screen_backend.cpp — choosing, holding and restoring the screen backend.
#include "os/screen_backend.h"

#include <unistd.h>

#include <cstdlib>

#include "os/config.h"
#include "os/headless_backend.h"
#include "os/process.h"
#include "os/screen_model.h"
#include "os/terminal_backend.h"

namespace zeb::os {
namespace {

// Never destroyed: exit actions and signal handlers may still reach it.
ScreenBackend*& Slot() {
    static ScreenBackend* backend = nullptr;
    return backend;
}

void RestoreAtExit() {
    if (Slot() != nullptr) Slot()->Restore();
}

}  // namespace

void InstallScreenBackend() {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        AtExit(RestoreAtExit);
        std::atexit(RestoreAtExit);  // also after a plain return from main
    }
    if (::isatty(0) == 1 && ::isatty(1) == 1)
        SetScreenBackend(MakeTerminalBackend());
    else
        SetScreenBackend(std::make_unique<HeadlessBackend>(0, CurrentPlatformConfig().screenLog));
}

void SetScreenBackend(std::unique_ptr<ScreenBackend> backend) {
    std::unique_ptr<ScreenBackend> old = ExchangeScreenBackend(std::move(backend));
    if (old) old->Restore();
}

std::unique_ptr<ScreenBackend> ExchangeScreenBackend(std::unique_ptr<ScreenBackend> backend) {
    std::unique_ptr<ScreenBackend> old(Slot());
    Slot() = backend.release();
    return old;
}

ScreenBackend& CurrentScreenBackend() {
    // Without an installed backend the screen stays in memory and keys come from stdin.
    if (Slot() == nullptr) Slot() = new HeadlessBackend(0, {});
    return *Slot();
}

}  // namespace zeb::os
