// tree_bench.cpp — packs and extracts many small files in a deep tree with the real zeb, beside
// zip -r and unzip on the same tree in the same run, and reports the ratios (zeb x with and
// without --dos).
//
//   tree_bench [COUNT [DEPTH [BRANCHES]]]    (default: 100000 files, 20 levels, 50 branches)
//
// The tree: BRANCHES chains of DEPTH nested folders below "T" ("T\007\D\D\..."); every folder of
// every chain holds an equal share of the COUNT files (small text files of 20 to 200 bytes,
// plain 8.3 names). The names are short so that the deepest path stays within DOS's 79
// characters. zeb runs in a scratch folder: a program directory with a copy of zeb and a zebos.cnf
// that maps C: to the scratch area. Every extraction is compared back with the tree.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_process.h"

namespace fs = std::filesystem;
namespace bench = zeb::bench;

namespace {

double Run(const std::vector<std::string>& argv, const fs::path& cwd) {
    return zeb::bench::SecondsOf(argv, cwd.string(), true);
}

using zeb::bench::Numbered;

std::string ContentOf(int n) {
    std::string text = "file " + std::to_string(n) + "\n";
    const int lines = 1 + n % 9;
    for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i * n % 1000) + " of it\n";
    return text;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Relative paths of the regular files below a folder, sorted.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Whether an extraction holds exactly the files of the tree with the same bytes.
bool SameTree(const fs::path& original, const fs::path& copy) {
    const std::vector<std::string> a = FilesBelow(original), b = FilesBelow(copy);
    if (a != b) return false;
    for (const std::string& f : a)
        if (ReadAll(original / f) != ReadAll(copy / f)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int depth = argc > 2 ? std::atoi(argv[2]) : 20;
    const int branches = argc > 3 ? std::atoi(argv[3]) : 50;
    if (count <= 0 || depth <= 0 || depth > 30 || branches <= 0 || branches > 999) {
        std::fprintf(stderr, "usage: tree_bench [COUNT [DEPTH [BRANCHES]]] (DEPTH <= 30)\n");
        return 2;
    }
    const std::optional<zeb::bench::ScratchZeb> scratch =
        zeb::bench::MakeScratchZeb("tree-bench", ZEB_PROGRAM_DIR);
    if (!scratch) return 1;
    const fs::path root = scratch->root, c = scratch->c;
    const std::string zeb = scratch->zeb;

    // Folder k of the tree: branch k / depth, level k % depth.
    const int folders = branches * depth;
    std::vector<fs::path> folder(folders);
    for (int b = 0; b < branches; ++b) {
        fs::path at = c / "T" / Numbered("%03d", b);
        for (int level = 0; level < depth; ++level) {
            if (level > 0) at /= "D";
            folder[b * depth + level] = at;
        }
        fs::create_directories(at);
    }
    for (int i = 0; i < count; ++i)
        std::ofstream(folder[i % folders] / Numbered("F%07d.TXT", i), std::ios::binary)
            << ContentOf(i);

    std::printf("%d files, %d folders, %d levels\n\n", count, folders, depth);
    std::printf("| run | wall | against |\n|---|---|---|\n");
    const double zipA = Run({"zip", "-q", "-r", "tree.zip", "T"}, c);
    const double zebA = Run({zeb, "a", "-q", "-r", "tree.zeb", "T"}, c);
    fs::create_directories(c / "out-zip");
    fs::create_directories(c / "out-zeb");
    fs::create_directories(c / "out-dos");
    const double unzipX = Run({"unzip", "-q", "../tree.zip"}, c / "out-zip");
    const double zebX = Run({zeb, "x", "-q", "../tree.zeb"}, c / "out-zeb");
    const double dosX = Run({zeb, "x", "-q", "--dos", "../tree.zeb"}, c / "out-dos");
    std::printf("| zip -q -r | %.2f s | |\n", zipA);
    std::printf("| zeb a -q -r | %.2f s | %.2fx zip |\n", zebA, zebA / zipA);
    std::printf("| unzip -q | %.2f s | |\n", unzipX);
    std::printf("| zeb x -q | %.2f s | %.2fx unzip |\n", zebX, zebX / unzipX);
    std::printf("| zeb x -q --dos | %.2f s | %.2fx unzip |\n", dosX, dosX / unzipX);
    int bad = 0;
    if (zipA < 0 || zebA < 0 || unzipX < 0 || zebX < 0 || dosX < 0) {
        std::fprintf(stderr, "a program failed\n");
        ++bad;
    }
    if (!fs::is_directory(c / "out-zeb" / "T") || !SameTree(c / "T", c / "out-zeb" / "T")) {
        std::fprintf(stderr, "zeb x did not give the tree back\n");
        ++bad;
    }
    if (!fs::is_directory(c / "out-dos" / "T") || !SameTree(c / "T", c / "out-dos" / "T")) {
        std::fprintf(stderr, "zeb x --dos did not give the tree back\n");
        ++bad;
    }
    if (!fs::is_directory(c / "out-zip" / "T") || !SameTree(c / "T", c / "out-zip" / "T")) {
        std::fprintf(stderr, "unzip did not give the tree back\n");
        ++bad;
    }
    fs::remove_all(root);
    return bad == 0 ? 0 : 1;
}
