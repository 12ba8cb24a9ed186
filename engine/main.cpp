// main.cpp — the engine RZEB.ovl: one archive command per start.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_start.h"
#include "engine/engine_texts.h"
#include "os/process.h"

int main(int argc, char** argv) {
    zeb::os::StartPlatform(argc, argv);
    // Installed before the parameters are copied, so those allocations are covered too. The
    // handler has to end the process: operator new would call a returning handler again.
    std::set_new_handler([] {
        zeb::os::WriteStdoutLine(zeb::kNotEnoughMemory);
        zeb::os::Exit(1);
    });
    // Owns the text; the views passed to RunEngine point into it.
    std::vector<std::string> parameters;
    for (int i = 1; i <= zeb::os::ParamCount(); ++i) parameters.push_back(zeb::os::ParamStr(i));
    zeb::os::Exit(
        zeb::RunEngine(std::vector<std::string_view>(parameters.begin(), parameters.end())));
}
