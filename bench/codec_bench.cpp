// codec_bench.cpp — decode and pack speed of the codec against zlib and the gzip programs.
//
//   codec_bench CORPUS_DIR [REPEATS [RUNS [DECODE_REPEATS]]]
//
// REPEATS defaults to 3; the best time of the repeats counts (DECODE_REPEATS, default REPEATS,
// for the decoding: many repeats of the decoding alone for a profile or a paired run). RUNS picks
// the rows: letters s f l n m u for the six methods, 1 6 9 for zlib's levels, x y d for
// libdeflate's levels 1, 6 and 12 (when the bench was built with libdeflate), g for the programs
// (default all). Every regular file below CORPUS_DIR is one entry. Reports, for each method, the
// packed size and ratio, the pack speed (PackData into a reused entry) and the decode speed (block
// by block as the extraction driver decodes, into a reused buffer; MB/s of uncompressed bytes,
// MB = 10^6 bytes), beside zlib levels 1, 6 and 9 (compress2 / uncompress, in process),
// libdeflate's levels 1, 6 and 12 (raw deflate, in process, into reused buffers; level 12 packed
// once) and, when they are installed, gzip -1/-6/-9, gzip -d and libdeflate-gunzip on the
// concatenated corpus (whole programs, started once per run, writing to /dev/null).
#include <zlib.h>
#ifdef ZEB_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/decoder.h"
#include "codec/memory_budget.h"
#include "codec/pack.h"
#include "codec/unpack.h"

namespace fs = std::filesystem;
using namespace zeb;

namespace {

struct File {
    std::string name;
    std::vector<uint8_t> bytes;
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <class F>
double BestOf(int repeats, F&& run) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

// Decodes one entry block by block as the extraction driver does (history step, decode, check
// value) into a reused output buffer, the way zlib's figures below decode into one. False when
// the data does not come back.
bool DecodeEntry(CodecMemory& memory, const std::vector<uint8_t>& blocks, uint8_t flags,
                 const std::vector<uint8_t>& original, std::vector<uint8_t>& out) {
    out.resize(original.size());
    Decoder decoder;
    StartEntry(decoder, (flags & 0x08) != 0);
    std::memset(memory.history, 0, kHistorySize);
    size_t at = 0;
    uint64_t done = 0;
    CheckValue check{};
    while (done < original.size()) {
        const uint32_t held = static_cast<uint32_t>(std::min<size_t>(32003, blocks.size() - at));
        const BlockOutput block = UnpackBlock(decoder, blocks.data() + at, held, memory.history);
        if (block.status != BlockStatus::Ok || done + block.count > out.size()) return false;
        std::memcpy(out.data() + done, block.bytes, block.count);
        UpdateCheckValue(check, {block.bytes, block.count});
        done += block.count;
        at += block.next;
    }
    return done == original.size();
}

double Mbps(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

void Row(const char* what, uint64_t raw, uint64_t packed, double packSeconds,
         double decodeSeconds) {
    std::printf("%-22s %11llu %7.2f%% %10.1f %10.1f\n", what,
                static_cast<unsigned long long>(packed),
                100.0 * static_cast<double>(packed) / static_cast<double>(raw),
                packSeconds > 0 ? Mbps(raw, packSeconds) : 0.0,
                decodeSeconds > 0 ? Mbps(raw, decodeSeconds) : 0.0);
}

bool HaveProgram(const char* name) {
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

double TimeCommand(const std::string& command, int repeats) {
    return BestOf(repeats, [&] {
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "failed: %s\n", command.c_str());
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: codec_bench CORPUS_DIR [REPEATS [RUNS [DECODE_REPEATS]]]\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string runs = argc > 3 ? argv[3] : "sflnmu169xydg";
    const int decodeRepeats = argc > 4 ? std::max(1, std::atoi(argv[4])) : repeats;
    const auto wanted = [&](char run) { return runs.find(run) != std::string::npos; };
    std::vector<File> files;
    uint64_t raw = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(corpus, ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        File f{fs::relative(e.path(), corpus).string(),
               {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
        raw += f.bytes.size();
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.name < b.name; });
    if (files.empty()) {
        std::fprintf(stderr, "no files below %s\n", argv[1]);
        return 2;
    }
    std::printf("%zu files, %llu bytes, best of %d (decoding %d)\n\n", files.size(),
                static_cast<unsigned long long>(raw), repeats, decodeRepeats);
    std::printf("%-22s %11s %8s %10s %10s\n", "", "packed", "ratio", "pack MB/s", "decode MB/s");

    BlockPool pool(1u << 30);
    CodecMemory decoding;
    if (CodecMemorySetup(decoding, Method::Normal, false, pool) != SetupResult::Ready) return 1;
    bool allGood = true;

    // Every in-process contender packs first; then the rounds time each one's packing and
    // decoding in turn, so that a slow spell of the shared machine falls on all of them alike.
    struct Contender {
        std::string name;
        int packRepeats = 1;
        std::function<void()> pack;
        std::function<void()> decode;
        std::function<uint64_t()> packedBytes;
        double packSeconds = 1e30;
        double decodeSeconds = 1e30;
    };
    std::vector<Contender> contenders;

    const struct {
        Method method;
        const char* name;
        char run;
    } methods[] = {{Method::SuperFast, "zeb Super Fast", 's'},
                   {Method::Fast, "zeb Fast", 'f'},
                   {Method::LessMem, "zeb LessMem", 'l'},
                   {Method::Normal, "zeb Normal", 'n'},
                   {Method::Max, "zeb Max", 'm'},
                   {Method::Ultra, "zeb Ultra", 'u'}};
    std::vector<std::unique_ptr<CodecMemory>> packers;
    std::vector<std::unique_ptr<std::vector<PackedEntry>>> packedSets;
    std::vector<uint8_t> out;
    for (const auto& m : methods) {
        if (!wanted(m.run)) continue;
        auto& packing = *packers.emplace_back(std::make_unique<CodecMemory>());
        if (CodecMemorySetup(packing, m.method, true, pool) != SetupResult::Ready) return 1;
        auto& packed =
            *packedSets.emplace_back(std::make_unique<std::vector<PackedEntry>>(files.size()));
        const char* const name = m.name;
        Contender c;
        c.name = name;
        c.packRepeats = m.method == Method::Max || m.method == Method::Ultra ? 1 : repeats;
        c.pack = [&packing, &packed, &files] {
            for (size_t i = 0; i < files.size(); ++i) PackData(packing, files[i].bytes, packed[i]);
        };
        c.decode = [&decoding, &packed, &files, &out, &allGood, name] {
            for (size_t i = 0; i < files.size(); ++i) {
                if (!DecodeEntry(decoding, packed[i].blocks, packed[i].flags, files[i].bytes,
                                 out)) {
                    std::fprintf(stderr, "%s: %s does not decode\n", name, files[i].name.c_str());
                    allGood = false;
                }
            }
        };
        c.packedBytes = [&packed] {
            uint64_t n = 0;
            for (const PackedEntry& p : packed) n += p.blocks.size();
            return n;
        };
        contenders.push_back(std::move(c));
    }

    std::vector<std::unique_ptr<std::vector<std::vector<uint8_t>>>> streams;
    for (const int level : {1, 6, 9}) {
        if (!wanted(static_cast<char>('0' + level))) continue;
        auto& packed = *streams.emplace_back(
            std::make_unique<std::vector<std::vector<uint8_t>>>(files.size()));
        Contender c;
        c.name = "zlib " + std::to_string(level);
        c.packRepeats = repeats;
        c.pack = [&packed, &files, level] {
            for (size_t i = 0; i < files.size(); ++i) {
                uLongf n = compressBound(files[i].bytes.size());
                packed[i].resize(n);
                compress2(packed[i].data(), &n, files[i].bytes.data(), files[i].bytes.size(),
                          level);
                packed[i].resize(n);
            }
        };
        c.decode = [&packed, &files, &out, &allGood] {
            for (size_t i = 0; i < files.size(); ++i) {
                out.resize(files[i].bytes.size());
                uLongf n = out.size();
                uncompress(out.data(), &n, packed[i].data(), packed[i].size());
                if (n != files[i].bytes.size()) allGood = false;
            }
        };
        c.packedBytes = [&packed] {
            uint64_t n = 0;
            for (const auto& p : packed) n += p.size();
            return n;
        };
        contenders.push_back(std::move(c));
    }

#ifdef ZEB_BENCH_LIBDEFLATE
    // libdeflate: raw deflate streams of the same files, decoded into a reused buffer.
    libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
    std::vector<libdeflate_compressor*> compressors;
    for (const auto& [level, run] : {std::pair{1, 'x'}, std::pair{6, 'y'}, std::pair{12, 'd'}}) {
        if (!wanted(run)) continue;
        libdeflate_compressor* const compressor =
            compressors.emplace_back(libdeflate_alloc_compressor(level));
        auto& packed = *streams.emplace_back(
            std::make_unique<std::vector<std::vector<uint8_t>>>(files.size()));
        Contender c;
        c.name = "libdeflate " + std::to_string(level);
        c.packRepeats = level == 12 ? 1 : repeats;
        c.pack = [&packed, &files, compressor] {
            for (size_t i = 0; i < files.size(); ++i) {
                packed[i].resize(
                    libdeflate_deflate_compress_bound(compressor, files[i].bytes.size()));
                packed[i].resize(libdeflate_deflate_compress(compressor, files[i].bytes.data(),
                                                             files[i].bytes.size(),
                                                             packed[i].data(), packed[i].size()));
            }
        };
        c.decode = [&packed, &files, &out, &allGood, decompressor] {
            for (size_t i = 0; i < files.size(); ++i) {
                out.resize(files[i].bytes.size());
                size_t n = 0;
                if (libdeflate_deflate_decompress(decompressor, packed[i].data(), packed[i].size(),
                                                  out.data(), out.size(),
                                                  &n) != LIBDEFLATE_SUCCESS ||
                    n != files[i].bytes.size())
                    allGood = false;
            }
        };
        c.packedBytes = [&packed] {
            uint64_t n = 0;
            for (const auto& p : packed) n += p.size();
            return n;
        };
        contenders.push_back(std::move(c));
    }
#endif

    for (int round = 0; round < repeats; ++round) {
        for (Contender& c : contenders) {
            if (round < c.packRepeats) c.packSeconds = std::min(c.packSeconds, BestOf(1, c.pack));
        }
    }
    for (int round = 0; round < decodeRepeats; ++round) {
        for (Contender& c : contenders)
            c.decodeSeconds = std::min(c.decodeSeconds, BestOf(1, c.decode));
    }
    // Outside the timing: UnpackData gives every file back byte for byte.
    {
        size_t set = 0;
        for (const auto& m : methods) {
            if (!wanted(m.run)) continue;
            const auto& packed = *packedSets[set++];
            for (size_t i = 0; i < files.size(); ++i) {
                const UnpackResult r = UnpackData(decoding, packed[i].blocks,
                                                  static_cast<uint32_t>(files[i].bytes.size()),
                                                  (packed[i].flags & 0x08) != 0);
                if (r.damaged || r.bytes != files[i].bytes ||
                    r.checkValue != packed[i].checkValue) {
                    std::fprintf(stderr, "%s: %s does not come back\n", m.name,
                                 files[i].name.c_str());
                    allGood = false;
                }
            }
        }
    }
    for (const Contender& c : contenders)
        Row(c.name.c_str(), raw, c.packedBytes(), c.packSeconds, c.decodeSeconds);
#ifdef ZEB_BENCH_LIBDEFLATE
    for (libdeflate_compressor* compressor : compressors) libdeflate_free_compressor(compressor);
    libdeflate_free_decompressor(decompressor);
#endif

    // The programs: one concatenated file, so that start-up does not dominate.
    if (wanted('g') && HaveProgram("gzip")) {
        const fs::path scratch = fs::temp_directory_path() / "codec_bench_corpus";
        {
            std::ofstream all(scratch, std::ios::binary);
            for (const File& f : files)
                all.write(reinterpret_cast<const char*>(f.bytes.data()),
                          static_cast<std::streamsize>(f.bytes.size()));
        }
        const std::string in = scratch.string();
        const std::string gz = in + ".gz";
        for (const char* level : {"-1", "-6", "-9"}) {
            const double packSeconds =
                TimeCommand("gzip " + std::string(level) + " -c " + in + " > " + gz, repeats);
            const double decodeSeconds = TimeCommand("gzip -d -c " + gz + " > /dev/null", repeats);
            const uint64_t packedBytes = fs::file_size(gz, ec);
            Row(("gzip " + std::string(level)).c_str(), raw, packedBytes, packSeconds,
                decodeSeconds);
            if (std::string(level) == "-6" && HaveProgram("libdeflate-gunzip")) {
                const double libdeflate =
                    TimeCommand("libdeflate-gunzip -c " + gz + " > /dev/null", repeats);
                Row("libdeflate-gunzip (-6)", raw, packedBytes, 0, libdeflate);
            }
        }
        fs::remove(gz, ec);
        fs::remove(scratch, ec);
    }
    return allGood ? 0 : 1;
}
