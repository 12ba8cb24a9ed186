// placeholder_main.cpp — a minimal shell MZEB.ovl: one screen, Alt+X or Esc ends the run.
#include <string>
#include <string_view>
#include <vector>

#include "engine/request_file.h"
#include "os/keyboard.h"
#include "os/process.h"
#include "os/screen.h"

namespace {

// Shows one fixed screen, blocks until an end key arrives, then leaves a "quit" request in the
// work directory and exits. main checks the parameters before it touches the screen, then runs
// DrawScreen, WaitForEnd and WriteQuitRequest in that order. An error from creating, writing or
// closing the request becomes exit code 1, so 0 means that the request was written and closed.
constexpr uint8_t kAltXScan = 0x2D;

void DrawScreen() {
    zeb::os::Window(1, 1, zeb::os::kScreenColumns, zeb::os::kScreenRows);
    zeb::os::TextColor(zeb::os::kWhite);
    zeb::os::TextBackground(zeb::os::kBlue);
    zeb::os::ClrScr();
    zeb::os::PutText(1, 1, std::string(80, ' '), 0x70);
    zeb::os::PutText(2, 1, "ZEB", 0x70);
    zeb::os::PutText(30, 12, "ZEB Datei-Archivierer", 0x1F);
    zeb::os::PutText(1, 25, std::string(80, ' '), 0x70);
    zeb::os::PutText(2, 25, "Alt+X Ende", 0x70);
}

// Waits for Alt+X or Esc.
void WaitForEnd() {
    for (;;) {
        const char code = zeb::os::ReadKey();
        if (code == 27) return;
        // A key without a character arrives as 0 followed by its scan code. The second ReadKey
        // runs only after a 0 and consumes that scan code, so it is never mistaken for a character
        // on the next pass.
        if (code == 0 && static_cast<uint8_t>(zeb::os::ReadKey()) == kAltXScan) return;
    }
}

// Writes the request "quit" with default state records. DOS error number.
int WriteQuitRequest(std::string_view workDirectory) {
    zeb::os::File request;
    const std::string path = zeb::WorkFilePath(workDirectory, zeb::kRequestFileName);
    if (const int error = zeb::CreateRecordFile(request, path); error != 0) return error;
    zeb::RequestHeader header;
    header.command = "quit";
    if (const int error = zeb::WriteRequestHeader(request, header); error != 0) return error;
    return zeb::os::Close(request);
}

}  // namespace

int main(int argc, char** argv) {
    zeb::os::StartPlatform(argc, argv);
    std::vector<std::string> parameters;
    for (int i = 1; i <= zeb::os::ParamCount(); ++i) parameters.push_back(zeb::os::ParamStr(i));
    if (parameters.size() != 4 || parameters[3] != zeb::kLaunchWord) {
        zeb::os::WriteStdoutLine();
        zeb::os::WriteStdoutLine(" Falscher Aufruf!");
        zeb::os::WriteStdoutLine();
        zeb::os::Exit(1);
    }
    DrawScreen();
    WaitForEnd();
    // parameters is zero-based, so index 1 is the second start argument.
    const int error = WriteQuitRequest(parameters[1]);
    zeb::os::TextColor(zeb::os::kLightGray);
    zeb::os::TextBackground(zeb::os::kBlack);
    zeb::os::ClrScr();
    zeb::os::Exit(error == 0 ? 0 : 1);
}
