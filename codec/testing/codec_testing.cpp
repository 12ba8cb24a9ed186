// codec_testing.cpp — buffers and sample data for codec tests.
#include "codec/testing/codec_testing.h"

#include <cstdio>
#include <random>

namespace zeb::testing {

// Makes test input as byte vectors and turns bytes into text for comparison. Generated data
// depends only on size and seed, because each call runs its own std::mt19937 and takes its raw
// output instead of going through a library distribution, whose results differ between
// implementations.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

std::vector<uint8_t> SampleText(size_t n, uint32_t seed) {
    static const char* const kWords[] = {
        "the", "archive", "block", "history", "match", "literal", "zeb",      "Datei",
        "of",  "and",     "a",     "decoder", "32000", "x",       "carriage", "return"};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < n) {
        const std::string_view w = kWords[rng() % 16];
        out.insert(out.end(), w.begin(), w.end());
        if (rng() % 9 == 0) {
            out.push_back(13);
            out.push_back(10);
        } else {
            out.push_back(' ');
        }
    }
    // The loop ends only after a whole word and its separator, so the text may overshoot; the cut
    // to n can fall inside a word or between CR and LF.
    out.resize(n);
    return out;
}

std::vector<uint8_t> CorpusFile(std::string_view relativePath) {
    const std::string path = std::string(ZEB_CORPUS_DIR) + "/" + std::string(relativePath);
    std::vector<uint8_t> out;
    // Binary mode keeps CR LF pairs as stored where text mode would translate them.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
}

std::vector<uint8_t> ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string ToHex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Space, two digits and the terminating zero just fill b; bytes 0A and FF give "0A FF".
        std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", bytes[i]);
        out += b;
    }
    return out;
}

}  // namespace zeb::testing
