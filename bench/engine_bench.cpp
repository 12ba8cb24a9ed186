// engine_bench.cpp — packs and unpacks a folder tree with the real engine RZEB.ovl and reports
// wall time and peak resident memory of each run, beside zip -6 / unzip and tar cz / tar xz.
//
//   engine_bench CORPUS_DIR [METHOD_LETTERS] [THREADS...]
//
// Default letters "snm" (any of s f l n m); default thread counts 1 and every core, each run
// with ZEB_THREADS set to it. Every archive is compared with the one-thread archive.
//
// The engine runs headless in a scratch folder: a program directory with a copy of RZEB.ovl
// and a zebos.cnf that maps D: to the corpus (read only), C: to the scratch area and E: to the
// work directory. Every file is compared byte for byte after extraction.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"

namespace fs = std::filesystem;
namespace bench = zeb::bench;

namespace {

struct Measure {
    double seconds = 0;
    long maxRssKb = 0;
    int exitCode = -1;
};

std::string timeReport;  // where /usr/bin/time writes "%e %M"

// Runs a program with arguments in a directory, standard input from /dev/null. The peak
// resident memory comes from /usr/bin/time -f %M when it is there: a child forked from this
// program would report this program's own peak as well (the high-water mark survives exec).
Measure Run(const std::vector<std::string>& argv, const std::string& cwd) {
    std::vector<std::string> command = argv;
    const bool timed = access("/usr/bin/time", X_OK) == 0;
    if (timed) command.insert(command.begin(), {"/usr/bin/time", "-f", "%e %M", "-o", timeReport});
    const bench::ChildRun run = bench::RunChild(command, cwd, nullptr, false);
    Measure m{run.wall, run.maxRssKb, run.exitCode};
    if (timed) {
        std::ifstream report(timeReport);
        std::string line, last;
        while (std::getline(report, line))
            if (!line.empty()) last = line;  // "Command exited with non-zero status" comes first
        double seconds = 0;
        long kb = 0;
        if (std::sscanf(last.c_str(), "%lf %ld", &seconds, &kb) == 2) m.maxRssKb = kb;
    }
    return m;
}

using bench::Record;

std::string RightAligned(uint64_t value, size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

void WriteRequest(const std::string& path, const std::string& command, const std::string& archive,
                  const std::string& target, uint64_t count, uint64_t total, char method,
                  const std::vector<std::string>& list) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string numbers = RightAligned(count, 5) + RightAligned(total, 9) +
                                RightAligned(0, 5) + RightAligned(0, 5) + RightAligned(0, 5) +
                                RightAligned(0, 5) + RightAligned(0, 5) + RightAligned(0, 5);
    const std::string options = std::string(1, method) + "      ";
    for (const std::string& r : {command, archive, target, numbers, options, std::string(),
                                 std::string(), std::string("*.*")}) {
        out << Record(r);
    }
    for (const std::string& r : list) out << Record(r);
}

std::vector<char> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
}

uint32_t Le(const std::vector<char>& b, size_t at, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// Entry offsets of an archive, as the shell lists a whole archive.
std::vector<std::string> EntryOffsets(const fs::path& archive) {
    const std::vector<char> bytes = ReadFile(archive);
    std::vector<std::string> list;
    if (bytes.size() < 12) return list;
    size_t at = 12 + Le(bytes, 10, 2);
    while (at + 35 <= bytes.size()) {
        list.push_back(RightAligned(at, 9));
        const uint32_t length = Le(bytes, at + 2, 4);
        if (length < 35) break;
        at += length;
    }
    return list;
}

// Files below the corpus in DOS form (relative, backslashes); only valid 8.3 upper-case names.
std::vector<std::string> CorpusList(const fs::path& corpus, uint64_t& total) {
    std::vector<std::string> list;
    total = 0;
    for (const auto& e : fs::recursive_directory_iterator(corpus)) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        std::string name = fs::relative(e.path(), corpus).generic_string();
        if (name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) continue;
        std::replace(name.begin(), name.end(), '/', '\\');
        list.push_back(name);
        total += e.file_size();
    }
    std::sort(list.begin(), list.end());
    return list;
}

bool SameTree(const fs::path& corpus, const fs::path& out, const std::vector<std::string>& list) {
    for (std::string name : list) {
        std::replace(name.begin(), name.end(), '\\', '/');
        if (ReadFile(corpus / name) != ReadFile(out / name)) {
            std::cerr << "differs: " << name << "\n";
            return false;
        }
    }
    return true;
}

// oneThread: the wall time of the same run on one thread (0: no speed-up shown).
void Row(const std::string& what, const Measure& m, uint64_t archiveBytes, uint64_t total,
         double oneThread = 0, const char* note = "") {
    char speedUp[16] = "";
    if (oneThread > 0 && m.seconds > 0)
        std::snprintf(speedUp, sizeof speedUp, "%.2fx", oneThread / m.seconds);
    std::printf("| %-32s | %8.2f s | %7s | %8.1f MB | %10llu | %6.2f%% | %s%s\n", what.c_str(),
                m.seconds, speedUp, static_cast<double>(m.maxRssKb) / 1024.0,
                static_cast<unsigned long long>(archiveBytes),
                total ? 100.0 * static_cast<double>(archiveBytes) / static_cast<double>(total) : 0,
                note, m.exitCode == 0 ? "" : " FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: engine_bench CORPUS_DIR [METHOD_LETTERS] [THREADS...]\n";
        return 2;
    }
    const fs::path corpus = fs::absolute(argv[1]);
    const std::string methods = argc > 2 ? argv[2] : "snm";
    std::vector<unsigned> threadCounts;
    for (int i = 3; i < argc; ++i)
        threadCounts.push_back(static_cast<unsigned>(std::atoi(argv[i])));
    if (threadCounts.empty()) {
        threadCounts.push_back(1);
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        if (cores > 1) threadCounts.push_back(cores);
    }
    const fs::path programDir = fs::path(ZEB_PROGRAM_DIR);
    const fs::path scratch = fs::temp_directory_path() / ("zeb_bench_" + std::to_string(getpid()));
    const fs::path prog = scratch / "prog", c = scratch / "c", e = scratch / "e";
    fs::create_directories(prog);
    fs::create_directories(c);
    fs::create_directories(e);
    timeReport = (scratch / "time.txt").string();
    fs::copy_file(programDir / "RZEB.ovl", prog / "RZEB.ovl");
    {
        std::ofstream cnf(prog / "zebos.cnf");
        cnf << "drive C: " << c.string() << "\ndrive D: " << corpus.string()
            << "\ndrive E: " << e.string() << "\ndrive P: " << prog.string() << "\n";
    }
    uint64_t total = 0;
    const std::vector<std::string> list = CorpusList(corpus, total);
    std::printf("corpus: %zu files, %llu bytes\n\n", list.size(),
                static_cast<unsigned long long>(total));
    std::printf("| %-32s | %10s | %7s | %11s | %10s | %7s | bytes\n", "run", "wall", "speed-up",
                "max RSS", "bytes", "ratio");
    std::printf("|%s|%s|%s|%s|%s|%s|---|\n", std::string(34, '-').c_str(),
                std::string(12, '-').c_str(), std::string(9, '-').c_str(),
                std::string(13, '-').c_str(), std::string(12, '-').c_str(),
                std::string(9, '-').c_str());
    const std::vector<std::string> engine = {(prog / "RZEB.ovl").string(), "D:\\", "E:\\", "P:\\",
                                             "zebr"};
    int failures = 0;
    for (char method : methods) {
        std::vector<char> oneThreadArchive;
        double onePack = 0, oneUnpack = 0, oneTest = 0;
        for (const unsigned threads : threadCounts) {
            setenv("ZEB_THREADS", std::to_string(threads).c_str(), 1);
            const std::string label = std::string(" ") + method + ", " + std::to_string(threads) +
                                      (threads == 1 ? " thread" : " threads");
            fs::remove(c / "BENCH.ZEB");
            fs::remove_all(c / "OUT");
            fs::create_directories(c / "OUT");
            WriteRequest((e / "rqstfZEB.&&&").string(), "add", "C:\\BENCH.ZEB", "C:\\", list.size(),
                         total, method, list);
            const Measure pack = Run(engine, corpus.string());
            const uint64_t size = fs::exists(c / "BENCH.ZEB") ? fs::file_size(c / "BENCH.ZEB") : 0;
            const std::vector<char> archive = ReadFile(c / "BENCH.ZEB");
            const bool first = oneThreadArchive.empty();
            if (first) {
                oneThreadArchive = archive;
                onePack = pack.seconds;
            }
            const bool same = archive == oneThreadArchive;
            failures += !same;
            Row("RZEB add," + label, pack, size, total, first ? 0 : onePack,
                first  ? ""
                : same ? "same"
                       : "DIFFERENT");
            WriteRequest((e / "rqstfZEB.&&&").string(), "extractpath", "C:\\BENCH.ZEB", "C:\\OUT",
                         list.size(), total, method, EntryOffsets(c / "BENCH.ZEB"));
            const Measure unpack = Run(engine, corpus.string());
            if (first) oneUnpack = unpack.seconds;
            Row("RZEB extractpath," + label, unpack, 0, total, first ? 0 : oneUnpack);
            WriteRequest((e / "rqstfZEB.&&&").string(), "test", "C:\\BENCH.ZEB", "C:\\",
                         list.size(), total, method, EntryOffsets(c / "BENCH.ZEB"));
            const Measure test = Run(engine, corpus.string());
            if (first) oneTest = test.seconds;
            Row("RZEB test," + label, test, 0, total, first ? 0 : oneTest);
            if (!SameTree(corpus, c / "OUT", list)) ++failures;
            failures += pack.exitCode != 0 || unpack.exitCode != 0 || test.exitCode != 0;
        }
    }
    unsetenv("ZEB_THREADS");
    const fs::path zipFile = scratch / "bench.zip", tarFile = scratch / "bench.tgz";
    auto sizeOf = [](const fs::path& p) -> uint64_t {
        return fs::exists(p) ? fs::file_size(p) : 0;
    };
    const Measure zip = Run({"zip", "-6", "-r", "-q", zipFile.string(), "."}, corpus.string());
    Row("zip -6 -r", zip, sizeOf(zipFile), total);
    fs::create_directories(scratch / "unzip");
    const Measure unzip =
        Run({"unzip", "-q", zipFile.string(), "-d", (scratch / "unzip").string()}, corpus);
    Row("unzip", unzip, sizeOf(zipFile), total);
    const Measure tarc = Run({"tar", "czf", tarFile.string(), "."}, corpus.string());
    Row("tar cz", tarc, sizeOf(tarFile), total);
    fs::create_directories(scratch / "untar");
    const Measure tarx =
        Run({"tar", "xzf", tarFile.string(), "-C", (scratch / "untar").string()}, corpus);
    Row("tar xz", tarx, sizeOf(tarFile), total);
    fs::remove_all(scratch);
    std::printf("\n%s\n", failures == 0 ? "all files came back byte for byte" : "FAILURES");
    return failures == 0 ? 0 : 1;
}
