// terminal_probe_main.cpp — a small program on the terminal backend, driven by its tmux test.
// Shows READY, then one line per key: "K<n> <code> <scan> <shift>" (hex); q ends it.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "os/keyboard.h"
#include "os/process.h"
#include "os/screen.h"
#include "os/screen_backend.h"

int main(int argc, char** argv) {
    namespace os = zeb::os;
    if (argc > 1) std::ofstream(argv[1]) << getpid() << '\n';
    os::InstallScreenBackend();
    os::TextBackground(os::kBlue);
    os::TextColor(os::kYellow);
    os::ClrScr();
    os::PutText(1, 1, "READY \xC9\xCD\xBB \x84\x94\x81", 0x1E);
    os::PutText(1, 2, "BLINK", 0x8F);
    for (int n = 1;; ++n) {
        const char code = os::ReadKey();
        const char scan = code == 0 ? os::ReadKey() : 0;
        if (code == 'q') break;
        char line[40];
        std::snprintf(line, sizeof line, "K%d %02X %02X", n, static_cast<unsigned char>(code),
                      static_cast<unsigned char>(scan));
        os::GotoXY(1, 2 + n);
        os::Write(line);
    }
    os::Exit(0);
}
