// start_bench.cpp — how long the programs take from start to end when there is nothing to do:
// a whole run of the launcher on an empty folder with Alt+X as the only key, the shell alone
// (first start and a restart after a request), and the engine alone with a "test" request on
// an empty archive.
//
//   start_bench [REPEATS]      (default 20)
//
// Every program runs headless in a scratch folder: a program directory with copies of the
// programs and a zebos.cnf that maps C: to an empty folder (the start and work directory) and
// P: to the program directory. Keys come from a pipe. Wall time is measured around each child;
// processor time is the child's user and system time (with the children it waited for).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_process.h"

namespace fs = std::filesystem;
namespace bench = zeb::bench;

namespace {

struct Measure {
    double wall = 0, cpu = 0;
    int exitCode = -1;
};

// Runs argv in cwd with keys on standard input (a pipe closed after them), output to
// /dev/null.
Measure Run(const std::vector<std::string>& argv, const fs::path& cwd, const std::string& keys) {
    const bench::ChildRun run = bench::RunChild(argv, cwd.string(), &keys);
    return {run.wall, run.cpu, run.exitCode};
}

using bench::Record;

// A request as the shell writes it: command, archive, target, numbers, options, password,
// comment file, mask; no list.
void WriteRequest(const fs::path& path, const std::string& command, const std::string& archive) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string numbers = "    0        0    0    0    0    0    0    0";
    for (const std::string& r :
         {command, archive, std::string("C:\\"), numbers, std::string("n   q  "), std::string(),
          std::string(), std::string("*.*")})
        out << Record(r);
}

void Row(const char* what, int repeats, const std::function<Measure()>& run) {
    std::vector<double> walls, cpus;
    int failed = 0, lastCode = 0;
    for (int i = 0; i < repeats; ++i) {
        const Measure m = run();
        walls.push_back(m.wall);
        cpus.push_back(m.cpu);
        if (m.exitCode != 0) {
            ++failed;
            lastCode = m.exitCode;
        }
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf(
        "| %-44s | %7.3f s | %7.3f s | %7.3f s |%s\n", what, walls[walls.size() / 2], walls.front(),
        cpus[cpus.size() / 2],
        failed ? (" " + std::to_string(failed) + " failed, exit code " + std::to_string(lastCode))
                     .c_str()
               : "");
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const fs::path programDir = fs::path(ZEB_PROGRAM_DIR);
    const fs::path scratch =
        fs::temp_directory_path() / ("zeb_start_bench_" + std::to_string(getpid()));
    const fs::path prog = scratch / "prog", c = scratch / "c";
    fs::create_directories(prog);
    fs::create_directories(c);
    for (const char* name : {"zeb", "MZEB.ovl", "RZEB.ovl", "XTK.OVL", "MANUAL.DOC"})
        fs::copy_file(programDir / name, prog / name);
    {
        std::ofstream cnf(prog / "zebos.cnf");
        cnf << "drive C: " << c.string() << "\ndrive D: none\ndrive P: " << prog.string() << "\n";
    }
    const std::string altX = "\x1bx";
    const fs::path request = c / "RQSTFZEB.&&&";  // as the programs create it
    const std::vector<std::string> shell = {(prog / "MZEB.ovl").string(), "C:\\", "C:\\", "P:\\",
                                            "zebr"};
    const std::vector<std::string> engine = {(prog / "RZEB.ovl").string(), "C:\\", "C:\\", "P:\\",
                                             "zebr"};

    std::printf("%d runs each, median and fastest wall time, median processor time\n\n", repeats);
    std::printf("| %-44s | %9s | %9s | %9s |\n", "run", "wall", "fastest", "cpu");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(11, '-').c_str());
    Row("zeb, empty folder, Alt+X (the whole run)", repeats,
        [&] { return Run({(prog / "zeb").string()}, c, altX); });
    Row("MZEB.ovl first start, Alt+X", repeats, [&] {
        fs::remove(request);
        return Run(shell, c, altX);
    });
    Row("MZEB.ovl restart after a request, Alt+X", repeats, [&] {
        WriteRequest(request, "reset", "");
        return Run(shell, c, altX);
    });
    Row("RZEB.ovl test of an empty archive", repeats, [&] {
        {
            std::ofstream out(c / "EMPTY.ZEB", std::ios::binary | std::ios::trunc);
            const char header[12] = {'\xAD', '\x36', '\x22', 0, 0, 0, 0, 0, 0, 0, 0, 0};
            out.write(header, sizeof header);
        }
        WriteRequest(request, "test", "C:\\EMPTY.ZEB");
        return Run(engine, c, "\r\r\r\r");
    });
    fs::remove(request);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
