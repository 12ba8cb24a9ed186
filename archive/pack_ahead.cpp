// pack_ahead.cpp — files read in order, packed on threads, taken in order.
#include "archive/pack_ahead.h"

#include "codec/pack.h"
#include "os/files.h"

namespace zeb {
namespace {

struct BlockList {
    PackedAhead& into;
    bool WriteBlock(const uint8_t* block, uint32_t size) {
        into.bytes.insert(into.bytes.end(), block, block + size);
        into.blocks.push_back({size, 0});
        return true;
    }
    bool BlockDone(uint32_t rawSize) {
        into.blocks.back().rawSize = rawSize;
        return true;
    }
};

}  // namespace

struct PackAhead::Slot {
    PackedAhead packed;
    std::binary_semaphore done{0};
};

PackAhead::PackAhead(BlockThreads& threads, Method method, std::vector<std::string> paths)
    : threads_(threads), method_(method), paths_(std::move(paths)) {
    slots_.resize(kAheadFilesPerThread * threads.Count() + 1);
    for (auto& slot : slots_) slot = std::make_unique<Slot>();
}

PackAhead::~PackAhead() {
    while (taken_ < submitted_) DropFront();
}

void PackAhead::DropFront() {
    Slot& slot = *slots_[taken_ % slots_.size()];
    slot.done.acquire();
    // raw keeps its bytes: the next file read into it need not clear them first.
    slot.packed.bytes.clear();
    slot.packed.blocks.clear();
    ++taken_;
}

void PackAhead::Fill() {
    while (next_ < paths_.size() && submitted_ - taken_ < slots_.size()) {
        const std::string& path = paths_[next_++];
        os::File file;
        if (os::Open(file, path, os::Access::Read) != 0) continue;
        uint32_t size = 0;
        bool read = os::Size(file, size) == 0 && size <= kAheadFileLimit;
        Slot& slot = *slots_[submitted_ % slots_.size()];
        PackedAhead& p = slot.packed;
        if (read) {
            p.raw.resize(size);
            const os::IoResult r = os::Read(file, {p.raw.data(), p.raw.size()});
            read = r.error == 0 && r.count == size;
        }
        os::Close(file);
        if (!read) continue;
        p.path = path;
        ++submitted_;
        Slot* const job = &slot;
        threads_.RunPacking(method_, [job](CodecMemory& memory) {
            PackedAhead& packed = job->packed;
            MemorySource source{packed.raw};
            BlockList sink{packed};
            packed.checksum = {};
            PackBlocks(memory, source, sink, packed.checksum);
            job->done.release();
        });
    }
}

const PackedAhead* PackAhead::Take(std::string_view path, uint32_t size) {
    if (holding_) {
        DropFront();
        holding_ = false;
    }
    Fill();
    // A path met further on: the files before it are let go; one not met is left alone.
    size_t found = slots_.size();
    for (uint64_t k = taken_; k < submitted_; ++k)
        if (slots_[k % slots_.size()]->packed.path == path) {
            found = static_cast<size_t>(k - taken_);
            break;
        }
    if (found == slots_.size()) return nullptr;
    for (size_t i = 0; i < found; ++i) DropFront();
    Fill();
    Slot& slot = *slots_[taken_ % slots_.size()];
    slot.done.acquire();
    slot.done.release();  // DropFront takes it
    holding_ = true;
    if (slot.packed.raw.size() != size) return nullptr;
    return &slot.packed;
}

}  // namespace zeb
