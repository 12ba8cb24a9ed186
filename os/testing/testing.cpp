// testing.cpp — temporary directories, drive tables and fault injection for tests.
#include "os/testing/testing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "os/drives.h"
#include "os/posix/host.h"
#include "os/process.h"

namespace zeb::os::testing {
namespace {

// Gives tests temporary folders, host file and shell helpers, a replaced drive table and injected
// faults. The temporary folders share one base directory, made on first use and removed at exit by
// the process that made it. ScopedDrives and ScopedFault change state of the whole process in
// their constructors and undo it in their destructors, so their lifetimes bound the effect. A file
// that cannot be opened reads as empty text, so callers that care must check for existence.
constexpr uint32_t kDefaultFloppyCapacity = 1457664;

pid_t basePid = 0;
std::string baseDirectory;

void RemoveBase() {
    if (getpid() != basePid || baseDirectory.empty()) return;  // not in forked death tests
    std::error_code ec;
    // Registered with two exit lists, this may run twice; the second removal finds nothing. The
    // error code keeps it from throwing during exit.
    std::filesystem::remove_all(baseDirectory, ec);
}

const std::string& Base() {
    if (baseDirectory.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // A relative TMPDIR is passed over, since tests change the working directory and the path
        // would then point elsewhere.
        std::string pattern =
            std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zeb-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            baseDirectory = pattern;
            basePid = getpid();
            std::atexit(RemoveBase);
            AtExit(RemoveBase);  // os::Exit ends without the C run time's exit handlers
        }
    }
    return baseDirectory;
}

std::string HostCwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string("/");
}

}  // namespace

std::string TempDir(std::string_view name) {
    std::string clean;
    // Keeps the folder one level deep: "Suite/Case" becomes "Suite_Case".
    for (const char c : name) clean += c == '/' ? '_' : c;
    if (clean.empty()) clean = "dir";
    const std::string base = Base() + "/" + clean;
    std::string path = base;
    // mkdir both tests and claims the name, so a repeated "a" gets "a-2", then "a-3".
    for (int n = 2; mkdir(path.c_str(), 0777) != 0; ++n) path = base + "-" + std::to_string(n);
    return path;
}

std::string ReadHostText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<KeptInput> KeptInputs(const std::string& hostFolder) {
    std::vector<KeptInput> inputs;
    std::error_code ec;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(hostFolder, ec)) {
        if (!e.is_regular_file()) continue;
        const std::string text = ReadHostText(e.path().string());
        inputs.push_back({e.path().filename().string(), {text.begin(), text.end()}});
    }
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(inputs.begin(), inputs.end(),
              [](const KeptInput& a, const KeptInput& b) { return a.name < b.name; });
    return inputs;
}

void WriteHostText(const std::string& path, std::string_view text, unsigned mode) {
    {
        // The inner block flushes and closes the stream before the mode is changed.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // Set explicitly because creation is subject to the umask, and an existing file would keep its
    // old mode.
    chmod(path.c_str(), mode);
}

bool HostFileExists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so its target need not exist.
    return lstat(path.c_str(), &st) == 0;
}

std::string ShellOutput(const std::string& commandLine) {
    std::string out;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

ScopedDrives::ScopedDrives(std::initializer_list<DriveSpec> drives)
    : saved_(CurrentPlatformConfig()), savedCwd_(HostCwd()) {
    PlatformConfig config = saved_;
    // Drives not listed end up unmapped, whatever the saved table held.
    for (DriveMapping& m : config.drives) m = DriveMapping{};
    for (const DriveSpec& d : drives) {
        // The low five bits ignore case: 'C' (0x43) and 'c' (0x63) both give 3, so index 2.
        // Entries outside A to Z are skipped.
        const int index = (d.letter & 0x1F) - 1;
        if (index < 0 || index >= 26) continue;
        uint32_t capacity = d.floppyCapacity;
        // Only A and B get a default capacity; a 0 on other drives stays 0.
        if (capacity == 0 && index < 2) capacity = kDefaultFloppyCapacity;
        config.drives[index] = DriveMapping{d.hostRoot, capacity};
    }
    SetPlatformConfig(config);
    if (drives.size() > 0) {
        const DriveSpec& first = *drives.begin();
        if (chdir(first.hostRoot.c_str()) == 0) {
            // Clearing bit 0x20 makes the letter upper case, so 'c' gives "C:\". The new table
            // must already be set for the drive to resolve.
            ChangeDirectory(std::string(1, static_cast<char>(first.letter & ~0x20)) + ":\\");
        }
    }
}

ScopedDrives::~ScopedDrives() {
    if (chdir(savedCwd_.c_str()) != 0) {
    }
    SetPlatformConfig(saved_);
}

ScopedFault::ScopedFault(Kind kind, int drive, uint32_t bytes) {
    // There is one fault for the whole process, so a second ScopedFault overwrites the first.
    host::Fault& f = host::InjectedFault();
    switch (kind) {
        case Kind::DiskFullAfter:
            f.kind = host::FaultKind::DiskFullAfter;
            break;
        case Kind::WriteError:
            f.kind = host::FaultKind::WriteError;
            break;
        case Kind::ReadError:
            f.kind = host::FaultKind::ReadError;
            break;
        case Kind::CriticalWriteProtect:
            f.kind = host::FaultKind::CriticalWriteProtect;
            break;
    }
    f.drive = drive;
    f.bytesLeft = bytes;
}

// Resets to no fault rather than to an earlier one, so these objects should not be nested.
ScopedFault::~ScopedFault() { host::InjectedFault() = host::Fault{}; }

}  // namespace zeb::os::testing
