// main.cpp — the self-extractor XTK.OVL, the front of a self-extracting archive.
#include <new>
#include <string>
#include <vector>

#include "os/process.h"
#include "sfx/self_extractor.h"

int main(int argc, char** argv) {
    zeb::os::StartPlatform(argc, argv);
    // The handler must not return: operator new would call it again and again, since nothing here
    // frees memory. It is set before the parameters are collected.
    std::set_new_handler([] {
        zeb::os::WriteStdoutLine(zeb::kSfxOutOfMemory);
        zeb::os::Exit(1);
    });
    std::vector<std::string> parameters;
    for (int i = 1; i <= zeb::os::ParamCount(); ++i) parameters.push_back(zeb::os::ParamStr(i));
    zeb::os::Exit(zeb::RunSelfExtractor(parameters));
}
