// start.cpp — platform start: zebos.cnf, drive table, memory budget, exit signals, screen.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "os/config.h"
#include "os/memory.h"
#include "os/posix/handback.h"
#include "os/posix/host.h"
#include "os/process.h"
#include "os/screen_backend.h"

namespace zeb::os {
namespace {

// Brings the platform up in a fixed order: parameters are recorded, the optional configuration is
// read and parsed over the defaults, and the result is published before directory state, memory
// budget, signals and screen follow. A missing configuration keeps the defaults. One that can't be
// read, is too large or doesn't parse ends the process with the exit code the caller supplied.
constexpr size_t kMaxConfigSize = 1 << 20;

// The program directory's zebos.cnf, its name looked up without regard to case.
std::string ConfigPath(const std::string& directory) {
    // The exact lower-case name wins. Otherwise the first match in readdir order is taken, so with
    // both ZEBOS.CNF and Zebos.cnf present either may be used.
    const std::string exact = directory + "/zebos.cnf";
    if (access(exact.c_str(), F_OK) == 0) return exact;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (const dirent* d = readdir(dir)) {
        const std::string_view name = d->d_name;
        // The length test keeps both index accesses below in range.
        if (name.size() != 9) continue;
        bool same = true;
        for (size_t i = 0; i < 9 && same; ++i) {
            const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
            same = c == "zebos.cnf"[i];
        }
        if (same) {
            found = directory + "/" + std::string(name);
            break;
        }
    }
    closedir(dir);
    return found;
}

int configExitCode = 1;

[[noreturn]] void ConfigFailure(const std::string& message) {
    const std::string line = message + "\n";
    // A failed write is ignored, as the process ends next anyway.
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
    }
    Exit(configExitCode);
}

}  // namespace

void StartPlatform(int argc, char** argv, Screen screen, int configExit) {
    configExitCode = configExit;
    host::RecordParameters(argc, argv);
    PlatformConfig config = DefaultPlatformConfig();
    const std::string path = ConfigPath(OwnHostDirectory());
    if (!path.empty()) {
        // O_NONBLOCK keeps the open from waiting for a writer if the name belongs to a FIFO.
        const host::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!fd.Valid()) ConfigFailure(path + ": cannot be read");
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd.Get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ConfigFailure(path + ": cannot be read");
            if (n == 0) break;
            text.append(buffer, static_cast<size_t>(n));
            // Checked after each block, so text exceeds the limit by at most 4096 bytes; exactly 1
            // MiB still passes.
            if (text.size() > kMaxConfigSize)
                ConfigFailure(path + ": too large for a configuration");
        }
        std::string error;
        if (!ParsePlatformConfig(text, path, config, error)) ConfigFailure(error);
    }
    SetPlatformConfig(config);
    host::ReceiveDirectoryState();
    std::atexit(host::WriteDirectoryHandback);
    SetMemoryBudget(config.memory.value_or(kDefaultMemoryBudget));
    host::InstallExitSignals();
    if (screen == Screen::Terminal) InstallScreenBackend();
}

}  // namespace zeb::os
