// parallel_bench.cpp — packing and unpacking on threads: the same bytes, how much faster.
//
// parallel_bench METHODS FILE... : for each method letter (s f l n m u), packs every file from
// memory as one entry each, and then all files joined into one, on 1, 2, 4, 8 and every core;
// prints MB/s (best of three runs), the speed-up over one thread and whether the blocks equal
// the one-thread blocks.
//
// parallel_bench --runs METHODS CORPUS_DIR [COUNT] : whole zeb runs in a scratch folder (a
// program directory with zeb and a zebos.cnf mapping C: to the scratch area, the corpus copied
// there). For each method: zeb a, t and x of the corpus with -j 1, 2, 4, 8 and every core; then
// the same for the corpus joined into one file; then zeb a and x of COUNT small files (default 100
// 000) in 1 000 folders. Every archive is compared with the -j 1 archive, every extraction with the
// files; the peak resident memory of each packing run, divided by the thread count, and its growth
// per thread over -j 1.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"
#include "codec/codec_memory.h"
#include "codec/memory_budget.h"
#include "codec/pack.h"
#include "codec/parallel_pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Appender {
    Bytes& to;
    bool WriteBlock(const uint8_t* block, uint32_t size) {
        to.insert(to.end(), block, block + size);
        return true;
    }
    bool BlockDone(uint32_t) { return true; }
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Packs the inputs one after the other; the time in seconds, the blocks into out, the
// processor time of the calling thread (the one that reads, settles and writes) into own.
double Pack(zeb::CodecMemory& memory, zeb::BlockThreads* threads, const std::vector<Bytes>& inputs,
            Bytes& out, double& own) {
    out.clear();
    const double ownStart = ThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (const Bytes& input : inputs) {
        zeb::MemorySource source{input};
        Appender sink{out};
        zeb::CheckValue check{};
        if (threads == nullptr)
            zeb::PackBlocks(memory, source, sink, check);
        else
            zeb::ParallelPackBlocks(*threads, memory, source, sink, check);
    }
    own = ThreadSeconds() - ownStart;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace fs = std::filesystem;

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether two trees hold the same files with the same bytes.
bool SameTree(const fs::path& a, const fs::path& b) {
    size_t files = 0;
    for (const auto& f : fs::recursive_directory_iterator(a)) {
        if (!f.is_regular_file()) continue;
        ++files;
        const fs::path other = b / fs::relative(f.path(), a);
        if (!fs::exists(other) || ReadAll(f.path()) != ReadAll(other)) return false;
    }
    size_t copies = 0;
    for (const auto& f : fs::recursive_directory_iterator(b)) copies += f.is_regular_file();
    return files == copies;
}

double Run(const std::vector<std::string>& argv, const fs::path& cwd) {
    return zeb::bench::SecondsOf(argv, cwd.string(), true);
}

// Run, and the child's peak resident memory in KB into peakKb (0 without /usr/bin/time). The
// peak comes from /usr/bin/time -f %M: a child forked from this program would count this
// program's own pages (the archives it holds) too, since the high-water mark survives exec.
double RunMeasured(std::vector<std::string> argv, const fs::path& cwd, long& peakKb) {
    peakKb = 0;
    const fs::path report = fs::temp_directory_path() / "parallel-bench-time";
    const bool timed = access("/usr/bin/time", X_OK) == 0;
    if (timed) argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", report.string()});
    const double seconds = Run(argv, cwd);
    if (timed) {
        std::ifstream in(report);
        in >> peakKb;
        fs::remove(report);
    }
    return seconds;
}

// One table: a, t and x of the tree below c / folder at every thread count.
void RunTree(const std::string& zeb, const fs::path& c, const std::string& folder, char method,
             bool testToo, const std::vector<unsigned>& counts) {
    const std::string m(1, method);
    double base[3] = {0, 0, 0};
    long basePeakKb = 0;
    Bytes one;
    for (const unsigned count : counts) {
        const std::string j = std::to_string(count);
        const std::string name = "j" + j + ".zeb";
        fs::remove(c / name);
        long peakKb = 0;
        const double a =
            RunMeasured({zeb, "a", "-q", "-r", "-j", j, "-m", m, name, folder}, c, peakKb);
        const Bytes archive = ReadAll(c / name);
        if (one.empty()) one = archive;
        const double t = testToo ? Run({zeb, "t", "-q", "-j", j, name}, c) : 0;
        fs::remove_all(c / "out");
        fs::create_directories(c / "out");
        const double x = Run({zeb, "x", "-q", "-j", j, "../" + name}, c / "out");
        const bool same = SameTree(c / folder, c / "out" / folder);
        fs::remove_all(c / "out");
        if (count == counts.front()) {
            base[0] = a;
            base[1] = t;
            base[2] = x;
        }
        std::printf("| %c | %-7s | %2u | %6.2f s %5.2fx | ", method, folder.c_str(), count, a,
                    base[0] / a);
        if (testToo)
            std::printf("%6.2f s %5.2fx | ", t, base[1] / t);
        else
            std::printf("| ");
        if (count == counts.front()) basePeakKb = peakKb;
        // Peak of the packing run, per thread, and what each thread beyond the first added.
        const double perThread = static_cast<double>(peakKb) / 1024.0 / count;
        const double added =
            count > 1 ? static_cast<double>(peakKb - basePeakKb) / 1024.0 / (count - 1) : 0.0;
        std::printf("%6.2f s %5.2fx | %s | %6.1f MB | %5.2f MB | %5.2f MB |\n", x, base[2] / x,
                    archive == one && same ? "same" : "DIFFERENT",
                    static_cast<double>(peakKb) / 1024.0, perThread, added);
        std::fflush(stdout);
        if (count != counts.front()) fs::remove(c / name);
    }
}

int Runs(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: parallel_bench --runs METHODS CORPUS_DIR [COUNT]\n");
        return 1;
    }
    const std::string methods = argv[2];
    const fs::path corpus = argv[3];
    const int small = argc > 4 ? std::atoi(argv[4]) : 100000;
    const std::optional<zeb::bench::ScratchZeb> scratch =
        zeb::bench::MakeScratchZeb("parallel-bench", ZEB_PROGRAM_DIR);
    if (!scratch) return 1;
    const fs::path root = scratch->root, c = scratch->c;
    const std::string zeb = scratch->zeb;
    fs::create_directories(c / "CORPUS");
    fs::create_directories(c / "JOINED");
    int n = 0;
    {
        std::ofstream joined(c / "JOINED" / "ALL.DAT", std::ios::binary);
        for (const auto& f : fs::recursive_directory_iterator(corpus)) {
            if (!f.is_regular_file()) continue;
            fs::copy_file(f.path(), c / "CORPUS" / ("F" + std::to_string(n++) + ".DAT"));
            const Bytes bytes = ReadAll(f.path());
            joined.write(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<std::streamsize>(bytes.size()));
        }
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<unsigned> counts = {1, 2, 4, 8, cores};
    std::printf(
        "| method | tree | -j | a | t | x | bytes | a peak RSS | per thread | per added thread "
        "|\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (const char method : methods) {
        RunTree(zeb, c, "CORPUS", method, true, counts);
        RunTree(zeb, c, "JOINED", method, true, counts);
    }
    for (int i = 0; i < small; ++i) {
        const fs::path folder = c / "SMALL" / ("D" + std::to_string(i % 1000));
        if (i < 1000) fs::create_directories(folder);
        std::ofstream out(folder / ("F" + std::to_string(i) + ".TXT"), std::ios::binary);
        out << "file " << i << "\n";
        for (int k = 0; k < 1 + i % 9; ++k) out << "line " << k * i % 1000 << " of it\n";
    }
    RunTree(zeb, c, "SMALL", methods.empty() ? 'n' : methods[0], false, counts);
    fs::remove_all(root);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zeb;
    if (argc > 1 && std::string(argv[1]) == "--runs") return Runs(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: parallel_bench METHODS FILE...\n");
        return 1;
    }
    std::vector<Bytes> files;
    Bytes joined;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        joined.insert(joined.end(), files.back().begin(), files.back().end());
    }
    std::vector<Bytes> one{joined};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string letters = "sflnmu";
    static const char* const names[] = {"Super Fast", "Fast", "LessMem", "Normal", "Max", "Ultra"};
    for (const char letter : std::string(argv[1])) {
        const size_t m = letters.find(letter);
        if (m == std::string::npos) return 1;
        CodecMemory memory;
        BlockPool pool(1u << 22);
        if (CodecMemorySetup(memory, static_cast<Method>(m), true, pool) != SetupResult::Ready)
            return 1;
        for (const std::vector<Bytes>* inputs :
             std::initializer_list<const std::vector<Bytes>*>{&files, &one}) {
            Bytes serial, parallel;
            double own = 0;
            // Best of three, so that the first run's page faults and a slow start count for
            // neither side.
            double base = Pack(memory, nullptr, *inputs, serial, own);
            for (int r = 1; r < 3; ++r)
                base = std::min(base, Pack(memory, nullptr, *inputs, serial, own));
            std::printf("%-10s %-6s 1 thread  %7.1f MB/s\n", names[m],
                        inputs == &files ? "files" : "joined",
                        static_cast<double>(joined.size()) / base / 1e6);
            for (const unsigned count : {2u, 4u, 8u, cores}) {
                BlockThreads threads(count);
                double seconds = Pack(memory, &threads, *inputs, parallel, own);
                for (int r = 1; r < 3; ++r) {
                    double runOwn = 0;
                    const double again = Pack(memory, &threads, *inputs, parallel, runOwn);
                    if (again < seconds) {
                        seconds = again;
                        own = runOwn;
                    }
                }
                std::printf("%-10s %-6s %2u threads %7.1f MB/s  %5.2fx  caller busy %3.0f %%  %s\n",
                            names[m], inputs == &files ? "files" : "joined", count,
                            static_cast<double>(joined.size()) / seconds / 1e6, base / seconds,
                            100.0 * own / seconds,
                            parallel == serial ? "same bytes" : "DIFFERENT BYTES");
            }
        }
    }
    return 0;
}
