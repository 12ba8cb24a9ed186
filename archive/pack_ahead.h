// pack_ahead.h — small files packed on threads ahead of the entry that writes them. The
// files are read on the thread that writes the archive, in the order they will be packed; a
// thread packs each from memory into its blocks, and the entry driver writes those blocks in
// order as if it had packed them there: the same archive for every thread count.
#pragma once

#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/parallel_pack.h"
#include "codec/stream_format.h"

namespace zeb {

// A file larger than this is packed by the entry driver itself (its blocks on the threads).
inline constexpr uint32_t kAheadFileLimit = 1u << 20;
// Files read ahead per thread (and one more).
inline constexpr uint32_t kAheadFilesPerThread = 2;
// A file smaller than this packs faster than it is handed to a thread: the driver packs it.
inline constexpr uint32_t kAheadFileMinimum = 8u << 10;

// One file's blocks, packed from its bytes.
struct PackedAhead {
    std::string path;            // DOS, as the driver is given it
    std::vector<uint8_t> raw;    // the file as read
    std::vector<uint8_t> bytes;  // the blocks one after the other
    struct Block {
        uint32_t size = 0, rawSize = 0;
    };
    std::vector<Block> blocks;
    CheckValue checksum{};
};

class PackAhead {
  public:
    // paths: the files in the order they are expected to be packed. kAheadFilesPerThread files
    // per thread in flight, each at most kAheadFileLimit bytes, packed with the threads' memory.
    PackAhead(BlockThreads& threads, Method method, std::vector<std::string> paths);
    ~PackAhead();
    PackAhead(const PackAhead&) = delete;
    PackAhead& operator=(const PackAhead&) = delete;

    // The blocks of the file at path if it was packed ahead and still has size bytes (none:
    // the driver packs it); valid until the next Take. The files after it are read and handed
    // to the threads first.
    const PackedAhead* Take(std::string_view path, uint32_t size);

  private:
    struct Slot;
    void Fill();
    void DropFront();

    BlockThreads& threads_;
    Method method_;
    std::vector<std::string> paths_;
    size_t next_ = 0;  // the next path to read
    std::vector<std::unique_ptr<Slot>> slots_;
    uint64_t submitted_ = 0, taken_ = 0;
    bool holding_ = false;  // the front slot was given out by the last Take
};

}  // namespace zeb
