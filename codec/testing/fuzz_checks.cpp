// fuzz_checks.cpp — the properties the fuzz targets check.
#include "codec/testing/fuzz_checks.h"

#include <algorithm>
#include <map>

#include "codec/memory_budget.h"
#include "codec/pack.h"
#include "codec/stream_format.h"
#include "codec/testing/codec_testing.h"
#include "codec/testing/reference_decoder.h"
#include "codec/unpack.h"

namespace zeb::testing {

bool DecoderAgreesWithTwin(std::span<const uint8_t> input) {
    if (input.size() < 4) return true;
    const bool fixed = (input[0] & 1) != 0;
    const uint32_t size = input[1] | (input[2] << 8) | (input[3] << 16);
    const std::span<const uint8_t> blocks = input.subspan(4);
    static DecodingMemory m;
    const UnpackResult fast = UnpackData(m.memory, blocks, size, fixed);
    const ReferenceResult plain = ReferenceUnpack(blocks, size, fixed);
    if (fast.damaged != plain.damaged) return false;
    return fast.damaged || (fast.bytes == plain.bytes && fast.checkValue == plain.checkValue);
}

bool UnpackIsConsistent(std::span<const uint8_t> input) {
    if (input.size() < 5) return true;
    const uint32_t size =
        input[0] | (input[1] << 8) | (input[2] << 16) | (static_cast<uint32_t>(input[3]) << 24);
    const bool fixed = (input[4] & kFixedTablesFlag) != 0;
    static DecodingMemory m;
    const UnpackResult r = UnpackData(m.memory, input.subspan(5), size, fixed);
    // The check value restarts its index at every block, so it equals the whole-file value
    // only when every block but the last yields a multiple of 4 bytes; the decoder test
    // compares it with the twin's.
    return r.damaged || r.bytes.size() == size;
}

namespace {

// Packing memory per method, set up once per process; its blocks are never freed and stay
// reachable to the end (the leak check at exit would report the Ultra workspace otherwise).
CodecMemory* Packing(Method method) {
    static auto& memories = *new std::map<Method, CodecMemory>;
    auto [it, fresh] = memories.try_emplace(method);
    if (fresh) {
        static auto& pool = *new BlockPool(1u << 30);
        if (CodecMemorySetup(it->second, method, true, pool) != SetupResult::Ready) return nullptr;
    }
    return &it->second;
}

}  // namespace

std::string PackRoundTripFault(std::span<const uint8_t> input) {
    if (input.empty()) return {};
    const auto method = static_cast<Method>(input[0] % 6);
    const std::span<const uint8_t> data = input.subspan(1);
    const auto size = static_cast<uint32_t>(data.size());
    CodecMemory* const packing = Packing(method);
    if (packing == nullptr) return "no packing memory";
    const PackedEntry packed = PackData(*packing, data);
    const bool fixed = (packed.flags & kFixedTablesFlag) != 0;
    if (fixed != (method == Method::SuperFast)) return "fixed-tables flag wrong for the method";
    static DecodingMemory m;
    const UnpackResult fast = UnpackData(m.memory, packed.blocks, size, fixed);
    if (fast.damaged) return "the decoder calls the packed data damaged";
    if (fast.bytes.size() != data.size() ||
        !std::equal(data.begin(), data.end(), fast.bytes.begin()))
        return "the decoder gives other bytes";
    if (fast.checkValue != packed.checkValue) return "the check values differ";
    const ReferenceResult plain = ReferenceUnpack(packed.blocks, size, fixed);
    if (plain.damaged || plain.bytes != fast.bytes) return "the plain decoder disagrees";
    return {};
}

}  // namespace zeb::testing
