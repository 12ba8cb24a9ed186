// codec_testing.h — buffers and sample data for codec tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec_memory.h"

namespace zeb::testing {

// The two decoding buffers, owned by the object, wired into a CodecMemory.
struct DecodingMemory {
    std::vector<uint8_t> history = std::vector<uint8_t>(kHistoryBlock);
    std::vector<uint8_t> input = std::vector<uint8_t>(kOutputBlock);
    CodecMemory memory;
    DecodingMemory() {
        memory.history = history.data();
        memory.output = input.data();
    }
    DecodingMemory(const DecodingMemory&) = delete;
};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);
// Text-like bytes: words from a small vocabulary, CR LF line ends.
std::vector<uint8_t> SampleText(size_t n, uint32_t seed);
// Bytes of a corpus file below the corpus folder ("CALGARY/PAPER1"); empty when missing.
std::vector<uint8_t> CorpusFile(std::string_view relativePath);
std::vector<uint8_t> ToBytes(std::string_view text);
std::string ToHex(const std::vector<uint8_t>& bytes);

}  // namespace zeb::testing
