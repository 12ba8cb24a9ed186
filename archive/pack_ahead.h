// pack_ahead.h — files packed on threads ahead of the entry that writes them. The files are
// opened and read on the thread that writes the archive, in the order they will be packed: a
// file of up to kAheadFileLimit bytes whole, packed by one thread from memory; a larger one
// chunk by chunk, its blocks on every thread, while the entries before it are still being
// written. The entry driver writes those blocks in order as if it had packed them there: the
// same archive for every thread count.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/parallel_pack.h"
#include "codec/stream_format.h"
#include "support/io_fault.h"

namespace zeb {

// A file larger than this is read and packed ahead chunk by chunk, its blocks on the threads;
// one of a few blocks is packed whole by one thread.
inline constexpr uint32_t kAheadFileLimit = 64u << 10;
// Files read ahead whole per thread (and one more).
inline constexpr uint32_t kAheadFilesPerThread = 4;
// Blocks of the larger files in flight per thread (and one more): enough that a slow block at
// the front (one byte repeated, about 20 ms with Normal) does not leave the threads idle.
inline constexpr uint32_t kAheadBlocksPerThread = 16;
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

// A file expected to be packed, with its size when it was listed.
struct AheadFile {
    std::string path;  // DOS, as the driver is given it
    uint32_t size = 0;
};

class PackAhead {
  public:
    // files: in the order they are expected to be packed. kAheadFilesPerThread whole
    // files and kAheadBlocksPerThread blocks per thread in flight, packed with the threads'
    // memory.
    PackAhead(BlockThreads& threads, Method method, std::vector<AheadFile> files);
    ~PackAhead();
    PackAhead(const PackAhead&) = delete;
    PackAhead& operator=(const PackAhead&) = delete;

    // What Take found for a file: its blocks packed whole, or its blocks to be taken one by one
    // with NextBlock; neither when the driver packs it.
    struct Taken {
        const PackedAhead* whole = nullptr;
        bool inBlocks = false;
    };
    // The file at path if it was read ahead and still has size bytes; valid until the next
    // Take. The files before it in the list that were not taken are let go; the files after
    // it are read and handed to the threads.
    Taken Take(std::string_view path, uint32_t size);
    // The next block of the file taken in blocks, settled in order (packed again with memory,
    // the caller's packing memory of the method, when its start was different); valid until the
    // next call. None at the file's end.
    const BlockJob* NextBlock(CodecMemory& memory);
    // Of the file taken in blocks: a failed read that ended its chunks, and the bytes read.
    IoFault Fault() const;
    uint32_t BytesRead() const;

  private:
    struct Slot;
    struct Stream;
    struct Ahead;
    void Fill();
    bool FillStream(Stream& stream);
    void DropFront();
    BlockJob* FreeJob();
    void AwaitJobs();

    BlockThreads& threads_;
    Method method_;
    std::vector<AheadFile> files_;
    size_t next_ = 0;  // the next file to read
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot*> freeSlots_;
    std::vector<std::unique_ptr<BlockJob>> jobs_;  // made on the threads
    std::counting_semaphore<> jobsMade_{0};        // a share of the jobs made
    size_t makers_ = 0;                            // the threads that make them
    bool jobsReady_ = false;
    std::vector<BlockJob*> freeJobs_;
    std::deque<Ahead> queue_;  // in list order; the front is the file taken last
    bool holding_ = false;     // the front was given out by the last Take
    bool blockGiven_ = false;  // the front stream's first job was given out by NextBlock
};

}  // namespace zeb
