// host_entry_bench.cpp — what the host entry costs: the real zeb packs and extracts the same
// files with the host entry and with --dos (without it), on the corpus and on many small files
// with long names, and prints the archive sizes and wall times side by side.
//
//   host_entry_bench [CORPUS_DIR [COUNT [FOLDERS]]]   (default: the corpus of the build,
//                                                      100000 one-byte files in 100 folders)
//
// zeb runs in a scratch folder: a program directory with a copy of zeb and a zebos.cnf that maps
// C: to the scratch area.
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
    return zeb::bench::SecondsOf(argv, cwd.string(), true);
}

using zeb::bench::Numbered;

struct Measured {
    double pack = 0, extract = 0;
    uintmax_t size = 0;
};

// Packs a folder below c with -r (and the extra option), then extracts it into an empty folder.
Measured PackAndExtract(const std::string& zeb, const fs::path& c, const std::string& folder,
                        const std::string& name, const std::vector<std::string>& extra) {
    Measured m;
    std::vector<std::string> args{zeb, "a", "-q", "-r"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(name + ".zeb");
    args.push_back(folder);
    m.pack = Run(args, c);
    m.size = fs::exists(c / (name + ".zeb")) ? fs::file_size(c / (name + ".zeb")) : 0;
    const fs::path out = c / ("out-" + name);
    fs::create_directories(out);
    std::vector<std::string> x{zeb, "x", "-q"};
    x.insert(x.end(), extra.begin(), extra.end());
    x.push_back("../" + name + ".zeb");
    m.extract = Run(x, out);
    return m;
}

void Rows(const char* what, const Measured& host, const Measured& dos) {
    const double grown =
        dos.size != 0 ? 100.0 * (double(host.size) - double(dos.size)) / double(dos.size) : 0;
    std::printf("| %s | %ju | %ju | %+jd (%.3f %%) | %.2f s | %.2f s | %.2f s | %.2f s |\n", what,
                dos.size, host.size, static_cast<intmax_t>(host.size - dos.size), grown, dos.pack,
                host.pack, dos.extract, host.extract);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path corpus = argc > 1 ? fs::path(argv[1]) : fs::path(ZEB_CORPUS_DIR);
    const int count = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int folders = argc > 3 ? std::atoi(argv[3]) : 100;
    if (count <= 0 || folders <= 0 || count % folders != 0 || !fs::is_directory(corpus)) {
        std::fprintf(stderr,
                     "usage: host_entry_bench [CORPUS_DIR [COUNT [FOLDERS]]] (FOLDERS divides "
                     "COUNT)\n");
        return 2;
    }
    const std::optional<zeb::bench::ScratchZeb> scratch =
        zeb::bench::MakeScratchZeb("host-bench", ZEB_PROGRAM_DIR);
    if (!scratch) return 1;
    const fs::path root = scratch->root, c = scratch->c;
    const std::string zeb = scratch->zeb;

    // A copy the runs may write beside (the corpus itself may be read-only).
    for (const auto& e : fs::recursive_directory_iterator(corpus)) {
        const fs::path to = c / "corpus" / fs::relative(e.path(), corpus);
        if (e.is_directory()) {
            fs::create_directories(to);
        } else if (e.is_regular_file()) {
            fs::create_directories(to.parent_path());
            fs::copy_file(e.path(), to);
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    const int perFolder = count / folders;
    for (int d = 0; d < folders; ++d) {
        const fs::path folder = c / "small" / Numbered("folder %04d", d);
        fs::create_directories(folder);
        for (int i = 0; i < perFolder; ++i)
            std::ofstream(folder / Numbered("long file name %07d.text", d * perFolder + i),
                          std::ios::binary)
                << 'x';
    }

    std::printf(
        "| files | --dos bytes | host entry bytes | difference | a --dos | a | x --dos | x |\n"
        "|---|---|---|---|---|---|---|---|\n");
    const Measured corpusDos = PackAndExtract(zeb, c, "corpus", "corpus-dos", {"--dos"});
    const Measured corpusHost = PackAndExtract(zeb, c, "corpus", "corpus-host", {});
    Rows("corpus", corpusHost, corpusDos);
    const Measured smallDos = PackAndExtract(zeb, c, "small", "small-dos", {"--dos"});
    const Measured smallHost = PackAndExtract(zeb, c, "small", "small-host", {});
    Rows((std::to_string(count) + " one-byte files").c_str(), smallHost, smallDos);
    fs::remove_all(root);
    const bool ran = corpusDos.pack > 0 && corpusHost.pack > 0 && smallDos.pack > 0 &&
                     smallHost.pack > 0 && corpusHost.extract > 0 && smallHost.extract > 0;
    return ran ? 0 : 1;
}
