// names_bench.cpp — packs and extracts many one-byte files with the real zeb: all in one folder
// against the same number spread over many folders, so that the cost of keeping a folder's DOS
// names shows as the ratio of the two. Also packs as many long host names (aliases) from one
// folder.
//
//   names_bench [COUNT [FOLDERS]]      (default: 100000 files, 1000 folders)
//
// zeb runs in a scratch folder: a program directory with a copy of zeb and a zebos.cnf that maps
// C: to the scratch area. Every extraction is counted back: COUNT files of one byte each.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_process.h"

namespace fs = std::filesystem;
namespace bench = zeb::bench;

namespace {

double Run(const std::vector<std::string>& argv, const fs::path& cwd) {
    return zeb::bench::SecondsOf(argv, cwd.string(), false);
}

using zeb::bench::Numbered;

void Put(const fs::path& path) { std::ofstream(path, std::ios::binary) << 'x'; }

// One-byte files below a folder, counted.
int CountFiles(const fs::path& folder) {
    int count = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && fs::file_size(e.path()) == 1) ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (count <= 0 || folders <= 0 || count % folders != 0) {
        std::fprintf(stderr, "usage: names_bench [COUNT [FOLDERS]] (FOLDERS divides COUNT)\n");
        return 2;
    }
    const std::optional<zeb::bench::ScratchZeb> scratch =
        zeb::bench::MakeScratchZeb("names-bench", ZEB_PROGRAM_DIR);
    if (!scratch) return 1;
    const fs::path root = scratch->root, c = scratch->c;
    const std::string zeb = scratch->zeb;

    fs::create_directories(c / "flat");
    fs::create_directories(c / "long");
    for (int i = 0; i < count; ++i) {
        Put(c / "flat" / Numbered("F%07d", i));
        Put(c / "long" / Numbered("long file name %07d.text", i));
    }
    const int perFolder = count / folders;
    for (int d = 0; d < folders; ++d) {
        const fs::path folder = c / "tree" / Numbered("D%05d", d);
        fs::create_directories(folder);
        for (int i = 0; i < perFolder; ++i) Put(folder / Numbered("F%07d", d * perFolder + i));
    }

    std::printf("| run | files | folders | wall |\n|---|---|---|---|\n");
    const auto row = [&](const char* what, int inFolders, double seconds) {
        std::printf("| %s | %d | %d | %.2f s |\n", what, count, inFolders, seconds);
        std::fflush(stdout);
    };
    row("zeb a -r, plain names", 1, Run({zeb, "a", "-q", "-r", "flat.zeb", "flat"}, c));
    row("zeb a -r, plain names", folders, Run({zeb, "a", "-q", "-r", "tree.zeb", "tree"}, c));
    row("zeb a -r, long names", 1, Run({zeb, "a", "-q", "-r", "long.zeb", "long"}, c));
    int bad = 0;
    double one = 0, many = 0;
    for (const bool spread : {false, true}) {
        const fs::path out = c / (spread ? "out-tree" : "out-flat");
        fs::create_directories(out);
        const double s = Run({zeb, "x", "-q", spread ? "../tree.zeb" : "../flat.zeb"}, out);
        row("zeb x", spread ? folders : 1, s);
        (spread ? many : one) = s;
        if (CountFiles(out) != count) ++bad;
    }
    if (one > 0 && many > 0) std::printf("\none folder / spread: %.2f\n", one / many);
    if (bad != 0) std::fprintf(stderr, "an extraction did not give back %d files\n", count);
    fs::remove_all(root);
    return bad == 0 && one > 0 && many > 0 ? 0 : 1;
}
