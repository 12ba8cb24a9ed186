// parallel_pack.h — the blocks of one entry packed on several threads, byte for byte as
// PackBlocks packs them on one.
//
// A block's start depends on the input alone: the history is the chunks placed one over the
// other (bytes behind a short block's end stay from earlier chunks), the chain methods rebuild
// their chains from that history at every block, and the single-probe methods enter every
// position of the previous block once, so their heads follow from its bytes. Two things are
// seen only once the previous block is packed: a Super Fast block given up at the overflow
// limit stops entering positions, and a text chunk that ends up stored puts its raw bytes back
// into the history. The blocks are taken in order; one whose start turns out different is
// packed again from the right start before it is written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/match_finder.h"
#include "codec/memory_budget.h"
#include "codec/pack.h"
#include "codec/stream_format.h"

namespace zeb {

// One block's start and result.
struct BlockJob {
    std::vector<uint8_t> history = std::vector<uint8_t>(kHistoryBlock);  // as the block starts
    std::vector<uint8_t> raw = std::vector<uint8_t>(kChunkSize);         // the chunk as read
    std::vector<uint8_t> block = std::vector<uint8_t>(kOutputBlock);     // header and payload
    uint32_t rawSize = 0;
    uint32_t end = kChunkStart;  // one past the block's last position
    uint32_t twoByteReach = 0;
    bool text = false;
    bool first = true;  // an entry's first block
    // Single-probe methods: the previous block's next position to enter, as assumed at the
    // start (its end - 3) and as found by packing this block.
    uint32_t enteredBefore = 0;
    uint32_t enteredAfter = 0;
    uint32_t blockSize = 0;  // bytes of block
    CheckValue check{};      // of raw alone, computed by the thread that packs it
    bool storedText = false;
    std::binary_semaphore done{0};
};

// Places the chunks of one entry into a history of its own, as PackBlocks does, without
// packing them: the start every block would have if no text chunk ended up stored.
class BlockStarts {
  public:
    explicit BlockStarts(Method method);
    // Reads the next chunk from the source into job (raw bytes, history, block end, reach,
    // text mark). False at the source's end.
    template <class Source>
    bool Next(Source& source, BlockJob& job) {
        job.rawSize = source.Read(job.raw.data(), kChunkSize);
        if (job.rawSize == 0) return false;
        Place(job);
        return true;
    }
    void Place(BlockJob& job);
    // A block packed earlier ended up stored as text: from its raw bytes on, the history is
    // rebuilt with the chunks placed after it (later, in order).
    void Restart(const uint8_t* history);
    void PlaceAgain(const BlockJob& job);
    const uint8_t* History() const { return history_.data(); }

  private:
    Method method_;
    std::vector<uint8_t> history_ = std::vector<uint8_t>(kHistoryBlock);
    uint32_t end_ = kChunkStart;  // the last block's
    bool first_ = true;
};

// Packs the block of a job from its start into job.block, with memory's tables and buffers
// (a packing memory of the job's method; its history and output are left alone).
void PackBlockJob(CodecMemory& memory, BlockJob& job);

// Threads that pack blocks, each with packing memory of its own in host memory, outside any
// program's memory budget.
class BlockThreads {
  public:
    explicit BlockThreads(unsigned count);
    ~BlockThreads();
    BlockThreads(const BlockThreads&) = delete;
    BlockThreads& operator=(const BlockThreads&) = delete;

    unsigned Count() const { return static_cast<unsigned>(threads_.size()); }
    // Blocks in flight at most: a fixed number per thread.
    unsigned InFlight() const { return 2 * Count(); }
    // Packs the job on one of the threads and computes its check value; job.done is released
    // when it is packed.
    void Submit(Method method, BlockJob& job);
    // Runs task on one of the threads.
    void Run(std::function<void()> task);
    // Runs task on one of the threads with that thread's packing memory of method (its history
    // and output the task's own while it runs).
    void RunPacking(Method method, std::function<void(CodecMemory&)> task);
    // The InFlight() jobs that an entry's blocks go through, kept from entry to entry; for one
    // entry at a time.
    std::vector<std::unique_ptr<BlockJob>>& Jobs();

  private:
    void Work(unsigned index);

    struct Memories;
    std::vector<std::unique_ptr<Memories>> memories_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(unsigned)>> tasks_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<BlockJob>> jobs_;
    std::vector<std::thread> threads_;
};

// The result of a job taken in order. history is the right start of the job's block (as
// PackBlocks would have it), entered the previous block's next position to enter; the job is
// packed again with memory when its start was different. Then history and entered move on
// past the block. True when the job was packed again.
//
// placedRight: the job was placed after every stored text chunk before it had been settled,
// so its history is the right one. history is then neither compared nor moved on, but for a
// job that ends up stored as text, where it becomes the job's start with the raw bytes.
bool SettleBlockJob(CodecMemory& memory, BlockJob& job, std::vector<uint8_t>& history,
                    uint32_t& entered, bool placedRight = false);

// PackBlocks on several threads: the same blocks, the same check value, the sink called in the
// same order. memory (set up for packing with the method) packs the blocks whose start was
// different.
template <class Source, class Sink>
bool ParallelPackBlocks(BlockThreads& threads, CodecMemory& memory, Source& source, Sink& sink,
                        CheckValue& checksum) {
    const Method method = memory.method;
    const unsigned inFlight = threads.InFlight();
    std::vector<std::unique_ptr<BlockJob>>& jobs = threads.Jobs();
    BlockStarts starts(method);
    std::vector<uint8_t> history(kHistoryBlock);  // the right start of the next block taken
    uint32_t entered = 0;
    uint64_t submitted = 0, taken = 0;
    uint64_t placedWrongBelow = 0;  // jobs placed before the last stored text chunk was settled
    bool atEnd = false, whole = true;
    while (whole) {
        while (!atEnd && submitted - taken < inFlight) {
            BlockJob& job = *jobs[submitted % inFlight];
            if (source.AtEnd() || !starts.Next(source, job)) {
                atEnd = true;
                break;
            }
            threads.Submit(method, job);
            ++submitted;
        }
        if (taken == submitted) break;
        BlockJob& job = *jobs[taken % inFlight];
        job.done.acquire();
        const bool placedRight = taken >= placedWrongBelow;
        ++taken;
        AddCheckValue(checksum, job.check);
        SettleBlockJob(memory, job, history, entered, placedRight);
        if (job.storedText) {
            starts.Restart(history.data());
            for (uint64_t k = taken; k < submitted; ++k) starts.PlaceAgain(*jobs[k % inFlight]);
            placedWrongBelow = submitted;
        }
        whole = sink.WriteBlock(job.block.data(), job.blockSize) && sink.BlockDone(job.rawSize);
    }
    for (; taken < submitted; ++taken) jobs[taken % inFlight]->done.acquire();
    return whole;
}

}  // namespace zeb
