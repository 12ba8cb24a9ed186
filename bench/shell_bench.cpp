// shell_bench.cpp — how long listing, sorting and showing a full directory and archive take.
//
// Builds a directory of 65535 files and an archive of 65535 entries in a temporary drive table,
// then times readDirectory and listArchive with their sort keys, and the shell showing them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "os/drives.h"
#include "os/files.h"
#include "os/testing/testing.h"
#include "shell/listing.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/testing/shell_fixtures.h"

namespace {

using namespace zeb;

// Bounds both the files created and the archive entries. Name multiplies the index by 7919 in int,
// so a much larger count (above about 271,000) would overflow there.
constexpr int kRows = 65535;

// The work returns nothing, so callers pass counts out through captured references. The steady
// clock keeps a change of the system time out of the result.
double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Since 7919 shares no factor with 10000000, the numbers stay distinct for every index used here.
// Index 1 gives F0007919.001; index 1263 gives 10001697, which wraps to F0001697.263, so creation
// order is not name order.
std::string Name(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "F%07d.%03d", (i * 7919) % 10000000, i % 1000);
    return text;
}

}  // namespace

int main() {
    // Kept as a host path because ls, run further down, knows nothing of the drive table.
    const std::string hostC = os::testing::TempDir("bench-c");
    os::testing::ScopedDrives drives{{'C', hostC}, {'D', os::testing::TempDir("bench-d")}};
    os::testing::HeadlessScreen screen;
    os::MakeDirectory("C:\\BIG");
    os::MakeDirectory("D:\\ZEB");

    std::printf("creating %d files ...\n", kRows);
    for (int i = 0; i < kRows; ++i) {
        os::File file;
        if (os::Create(file, "C:\\BIG\\" + Name(i)) != 0) {
            std::printf("cannot create file %d\n", i);
            return 1;
        }
        os::Close(file);
    }
    os::ChangeDirectory("C:\\BIG");

    // The same folder listed by ls -l, for comparison (three runs, the fastest).
    double ls = 1e9;
    // The huge starting value of ls lets the first run replace it.
    for (int i = 0; i < 3; ++i)
        ls = std::min(ls, Seconds([&] {
                          const std::string command = "ls -l '" + hostC + "/BIG' > /dev/null";
                          if (std::system(command.c_str()) != 0) std::printf("ls -l failed\n");
                      }));
    std::printf("ls -l of the folder:       %.3f s\n", ls);

    // The directory searches alone, as both passes make them.
    for (uint8_t mask : {uint8_t{0x10}, uint8_t{0x21}}) {
        // The loop stops on any nonzero result, whether end of list or error, so the printed count
        // shows how far the search got.
        size_t found = 0;
        const double s = Seconds([&] {
            os::Search search;
            os::SearchRec entry;
            for (int e = os::FindFirst("C:\\BIG\\*.*", mask, search, entry); e == 0;
                 e = os::FindNext(search, entry))
                ++found;
        });
        std::printf("search *.* mask %02X:   %6zu found %.3f s\n", mask, found, s);
    }
    for (int sortKey : {0, 1, 3, 5}) {
        size_t rows = 0;
        const double s = Seconds([&] {
            // The temporary result dies inside the lambda, so freeing the rows is timed along with
            // building them.
            rows = ReadDirectoryRows("C:\\BIG", "*.*", 0x21, sortKey, sortKey == 3).rows.size();
        });
        std::printf("readDirectory  sort %d: %6zu rows  %.3f s\n", sortKey, rows, s);
    }

    std::vector<testing::TestEntry> entries(kRows);
    for (int i = 0; i < kRows; ++i) {
        const std::string name = Name(i);
        // The name always has eight characters, a dot and three digits: F0007919.001 splits into
        // F0007919 and 001, skipping the dot at index 8.
        entries[i].name = name.substr(0, 8);
        entries[i].extension = name.substr(9);
        entries[i].original = static_cast<uint32_t>(i * 13 % 100000);
        entries[i].dataLength = static_cast<uint32_t>(i % 97);
        // Days stop at 28 so that each date exists in every month; index 59 gives 4 December 2019.
        entries[i].dosTime = os::PackDosTime({1990 + i % 30, 1 + i % 12, 1 + i % 28, 12, 0, 0});
    }
    // Written beside the BIG folder, not in it, so the folder keeps its row count for the shell
    // start below.
    testing::MakeFileBytes("C:\\BIG.ZEB", testing::ArchiveBytes("", entries));
    for (int sortKey = 0; sortKey <= 6; ++sortKey) {
        os::File archive;
        os::Open(archive, "C:\\BIG.ZEB", os::Access::Read);
        size_t rows = 0;
        const double s = Seconds(
            [&] { rows = ListArchiveRows(archive, sortKey, false, kMaxListRows + 1).rows.size(); });
        std::printf("listArchive    sort %d: %6zu rows  %.3f s\n", sortKey, rows, s);
        os::Close(archive);
    }

    // The shell: start-up with the directory, then the archive window, each drawn once.
    const double start = Seconds([&] {
        // Construction, first drawing and destruction of the app all fall within the measured
        // time.
        ShellApp app;
        StartShell(app, {"C:\\BIG", "D:\\", "D:\\ZEB\\"});
        app.Redraw();
    });
    std::printf("shell start, directory shown: %.3f s\n", start);
    os::ChangeDirectory("C:\\");
    // Started outside the timer, so the next figure covers only finding, opening and drawing the
    // archive.
    ShellApp app;
    StartShell(app, {"C:\\", "D:\\", "D:\\ZEB\\"});
    const double open = Seconds([&] {
        // Row 0 stays focused if the name is not found. OpenArchive takes no name, so the focus
        // must be set before it.
        app.directoryWindow().List().FocusRow(0);
        for (size_t i = 0; i < app.directoryWindow().Rows().size(); ++i) {
            if (rowFileName(app.directoryWindow().Rows()[i]) == "BIG.ZEB")
                app.directoryWindow().List().FocusRow(static_cast<int>(i));
        }
        app.OpenArchive();
        app.Redraw();
    });
    // Zero rows here means the archive window did not open; the test also keeps archiveWindow from
    // being dereferenced then.
    std::printf("archive window shown: %zu rows  %.3f s\n",
                app.ArchiveMode() ? app.archiveWindow()->Rows().size() : 0, open);
    return 0;
}
