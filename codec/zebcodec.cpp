// zebcodec.cpp — the codec on host files: packs a file as an entry's compressed data, or
// unpacks such data, printing the entry flags and the check value.
//
//   zebcodec pack s|f|l|n|m|u IN OUT     writes the blocks an entry of IN holds
//   zebcodec unpack [--fixed] SIZE IN OUT  decodes SIZE bytes (--fixed: entry flag bit 3)
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/pack.h"
#include "codec/unpack.h"

namespace zeb {
namespace {

// Runs the codec on whole host files held in memory. Run picks the mode from the argument count
// and first word; Pack or Unpack then reads the input, sets up a CodecMemory from a BlockPool of
// its own, runs the codec, writes the result and prints the check value. The packed file holds the
// blocks alone, so the user must keep the size, and the flags that Pack prints, to unpack it
// later. The exit code is 0 on success, 1 after a message from Fail and 2 for a bad command line.
constexpr std::string_view kUsage =
    "usage: zebcodec pack s|f|l|n|m|u IN OUT\n"
    "       zebcodec unpack [--fixed] SIZE IN OUT\n";

bool ReadHostFile(const char* path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteHostFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close, because close flushes the buffer and sets failbit when that fails. A
    // failed open shows here too, as its failbit stays set.
    return !out.fail();
}

void PrintCheckValue(const std::array<uint8_t, 4>& value) {
    std::printf("check %02X %02X %02X %02X\n", value[0], value[1], value[2], value[3]);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "zebcodec: %s\n", message.c_str());
    return 1;
}

int Usage() {
    // fputs needs a terminating zero; kUsage views a whole string literal, so its data has one.
    std::fputs(kUsage.data(), stderr);
    return 2;
}

int Pack(std::string_view letter, const char* in, const char* out) {
    // The position of a letter is cast to Method, so the letters must stand in the order of its
    // values: "s" gives 0, "u" gives 5.
    static constexpr std::string_view kLetters = "sflnmu";
    const size_t method = kLetters.find(letter);
    // The length test is needed because find also accepts substrings: "fl" would be found at 1 and
    // an empty argument at 0.
    if (letter.size() != 1 || method == std::string_view::npos) return Usage();
    std::vector<uint8_t> input;
    if (!ReadHostFile(in, input)) return Fail(std::string("cannot read ") + in);
    if (input.size() > 0xFFFFFFFFu) return Fail("input larger than 4 GB");
    BlockPool pool(1u << 30);
    CodecMemory memory;
    if (CodecMemorySetup(memory, static_cast<Method>(method), true, pool) != SetupResult::Ready)
        return Fail("not enough memory");
    const PackedEntry packed = PackData(memory, input);
    if (!WriteHostFile(out, packed.blocks)) return Fail(std::string("cannot write ") + out);
    std::printf("flags %02X  ", packed.flags);
    PrintCheckValue(packed.checkValue);
    return 0;
}

int Unpack(bool fixed, std::string_view sizeText, const char* in, const char* out) {
    uint32_t size = 0;
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    // Refuses trailing characters such as "12x" as well as numbers beyond 32 bits, for which
    // from_chars reports an error.
    if (error != std::errc() || end != sizeText.data() + sizeText.size()) return Usage();
    std::vector<uint8_t> blocks;
    if (!ReadHostFile(in, blocks)) return Fail(std::string("cannot read ") + in);
    BlockPool pool(1u << 30);
    CodecMemory memory;
    if (CodecMemorySetup(memory, Method::Normal, false, pool) != SetupResult::Ready)
        return Fail("not enough memory");
    const UnpackResult r = UnpackData(memory, blocks, size, fixed);
    // A SIZE too small also ends here: with 100 given and a first block of 32000 bytes, UnpackData
    // reports damage.
    if (r.damaged) return Fail(std::string("damaged stream in ") + in + ", nothing written");
    if (!WriteHostFile(out, r.bytes)) return Fail(std::string("cannot write ") + out);
    PrintCheckValue(r.checkValue);
    return 0;
}

int Run(int argc, char** argv) {
    // The program name is dropped, so args[i] is argv[i + 1]; file names are passed on from argv
    // because they must be zero-terminated.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "pack") return Pack(args[1], argv[3], argv[4]);
    if (args.size() == 4 && args[0] == "unpack") return Unpack(false, args[1], argv[3], argv[4]);
    if (args.size() == 5 && args[0] == "unpack" && args[1] == "--fixed")
        return Unpack(true, args[2], argv[4], argv[5]);
    return Usage();
}

}  // namespace
}  // namespace zeb

int main(int argc, char** argv) {
    try {
        return zeb::Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("zebcodec: not enough memory\n", stderr);
        return 1;
    }
}
