// parallel_pack.cpp — block starts placed ahead, blocks packed on threads and settled in order.
#include "codec/parallel_pack.h"

#include <array>
#include <optional>

#include "codec/methods.h"

namespace zeb {

namespace {

// Packs an entry's chunks on several threads by guessing the history each will start from before
// the blocks ahead are done. BlockStarts copies its guess into each job, PackBlockJob packs from
// that copy, and SettleBlockJob takes the jobs in order and packs again where the real start
// differs. A guess fails when an earlier text chunk ends up stored, because its raw bytes then
// replace the reduced ones in the history. BlockThreads supplies the task queue, the workers and
// each worker's own packing memories.
bool SingleProbe(Method method) {
    return method == Method::SuperFast || method == Method::Fast || method == Method::LessMem;
}

// The chunk's bytes as placed (history 32003 .. end - 1) over the history moved on past the
// block before.
void PlaceOver(uint8_t* history, const BlockJob& job) {
    if (!job.first) HistoryStep(history);
    std::memcpy(history + kChunkStart, job.history.data() + kChunkStart, job.end - kChunkStart);
    // Cleared after the step, which overwrites this byte; SettleBlockJob compares it too, so it
    // must be as Place left it.
    history[kChunkStart - 1] = 0;
}

}  // namespace

BlockStarts::BlockStarts(Method method) : method_(method) {}

void BlockStarts::Place(BlockJob& job) {
    uint8_t* const history = history_.data();
    if (!first_) HistoryStep(history);
    MatchFinder finder;
    finder.history = history;
    if (ReducesText(method_)) {
        const Chunk chunk = PlaceTextChunk(job.raw.data(), job.rawSize, finder);
        job.text = chunk.text;
    } else {
        std::memcpy(history + kChunkStart, job.raw.data(), job.rawSize);
        finder.end = kChunkStart + job.rawSize;
        job.text = false;
    }
    history[kChunkStart - 1] = 0;
    // A guess at where the previous block stopped entering heads. It holds for the methods whose
    // enteredAfter is end - 3; Super Fast may stop elsewhere, which SettleBlockJob finds out.
    job.enteredBefore = first_ ? 0 : end_ - 3;
    job.end = finder.end;
    job.twoByteReach = finder.twoByteReach;
    job.first = first_;
    std::memcpy(job.history.data(), history, kHistoryBlock);
    end_ = job.end;
    first_ = false;
}

// Replaces only the bytes; end_ keeps its value until PlaceAgain or Place sets it.
void BlockStarts::Restart(const uint8_t* history) {
    std::memcpy(history_.data(), history, kHistoryBlock);
}

// Carries the restarted history over a chunk that was already placed. The job's own copy of the
// history is not refreshed, so this helps only the chunks placed later.
void BlockStarts::PlaceAgain(const BlockJob& job) {
    PlaceOver(history_.data(), job);
    end_ = job.end;
}

void PackBlockJob(CodecMemory& memory, BlockJob& job) {
    const Method method = memory.method;
    // PackBlocks skips preparing the heads when this is set, and this block is about to fill them.
    memory.headsEmpty = false;
    CodecMemory blockMemory = memory;
    blockMemory.output = job.block.data();
    MatchFinder finder = MakeMatchFinder(memory);
    finder.history = job.history.data();
    finder.end = job.end;
    finder.twoByteReach = job.twoByteReach;
    // A single-probe method carries its heads from block to block, but this thread may not have
    // packed the block before, so they are rebuilt from the moved history.
    if (SingleProbe(method) && !job.first) {
        // The previous block entered its positions up to enteredBefore - 1 in order; those
        // above 32003 stay, moved down with the history.
        for (uint32_t i = 0; i < kHeadCount; ++i) finder.heads[i] = kEmptyMark;
        // With enteredBefore at 64000, p runs from 1 to 31996, which were positions 32004 to 63999
        // before the move.
        for (uint32_t p = 1; p + kChunkStart < job.enteredBefore; ++p)
            EnterHead(finder.history, finder.heads, p);
    } else {
        PrepareHeads(method, finder, job.first);
    }
    const uint32_t o = CompressBlock(method, finder, blockMemory);
    const uint32_t n = job.end - kChunkStart;
    uint8_t* const block = job.block.data();
    if (o < n) {
        block[0] = static_cast<uint8_t>(kCompressedBlock + (job.text ? kTextBit : 0));
        block[1] = static_cast<uint8_t>(n);
        block[2] = static_cast<uint8_t>(n >> 8);
        job.blockSize = o + 1;
        job.storedText = false;
    } else {
        block[0] = kStoredBlock;
        block[1] = static_cast<uint8_t>(job.rawSize);
        block[2] = static_cast<uint8_t>(job.rawSize >> 8);
        std::memcpy(block + 3, job.raw.data(), job.rawSize);
        job.blockSize = job.rawSize + 3;
        job.storedText = job.text;
    }
    job.enteredAfter = method == Method::SuperFast ? finder.insertMark : job.end - 3;
}

// Must be called in block order, since history and entered carry the real state from one job to
// the next. With placedRight the caller vouches for the job's history, so only the heads' start is
// checked, and the shared history is written only for a stored text chunk. Returns true when the
// block had to be packed again.
bool SettleBlockJob(CodecMemory& memory, BlockJob& job, std::vector<uint8_t>& history,
                    uint32_t& entered, bool placedRight) {
    if (placedRight) {
        const bool sameStart =
            job.first || !SingleProbe(memory.method) || job.enteredBefore == entered;
        if (!sameStart) {
            job.enteredBefore = entered;
            PackBlockJob(memory, job);
        }
        entered = job.enteredAfter;
        if (job.storedText) {
            // The job's history goes first; copied second, it would put the reduced text back over
            // the raw bytes.
            std::memcpy(history.data(), job.history.data(), kHistoryBlock);
            std::memcpy(history.data() + kChunkStart, job.raw.data(), job.rawSize);
        }
        return !sameStart;
    }
    PlaceOver(history.data(), job);
    const bool sameStart =
        std::memcmp(history.data(), job.history.data(), kHistorySize) == 0 &&
        (job.first || !SingleProbe(memory.method) || job.enteredBefore == entered);
    if (!sameStart) {
        std::memcpy(job.history.data(), history.data(), kHistoryBlock);
        job.enteredBefore = entered;
        // Packing again can change storedText and enteredAfter, so both are read only after this.
        PackBlockJob(memory, job);
    }
    entered = job.enteredAfter;
    // A stored text chunk goes back into the history raw, as the decoder will see it.
    if (job.storedText) std::memcpy(history.data() + kChunkStart, job.raw.data(), job.rawSize);
    return !sameStart;
}

// Used by one worker only, so it needs no lock. Each memory is set up when its method first comes
// up on that worker, then kept for later tasks.
struct BlockThreads::Memories {
    std::array<std::optional<CodecMemory>, 6> byMethod;
    std::vector<std::unique_ptr<BlockPool>> pools;

    CodecMemory& For(Method method) {
        auto& memory = byMethod[static_cast<size_t>(method)];
        if (!memory) {
            pools.push_back(std::make_unique<BlockPool>(1u << 20));
            memory.emplace();
            // A pool of this size always holds a packing memory.
            CodecMemorySetup(*memory, method, true, *pools.back());
        }
        return *memory;
    }
};

BlockThreads::BlockThreads(unsigned count) {
    if (count == 0) count = 1;
    // All memories exist before the first thread starts, because workers index this vector without
    // the lock.
    for (unsigned i = 0; i < count; ++i) memories_.push_back(std::make_unique<Memories>());
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this, i] { Work(i); });
}

BlockThreads::~BlockThreads() {
    {
        // Set under the lock, so a worker cannot miss it between testing the condition and going
        // to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

// The queue holds only a reference: the job must stay alive and untouched until its done is
// released, which is the task's last step.
void BlockThreads::Submit(Method method, BlockJob& job) {
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace_back([this, method, &job](unsigned index) {
            job.check = {};
            UpdateCheckValue(job.check, {job.raw.data(), job.rawSize});
            PackBlockJob(memories_[index]->For(method), job);
            job.done.release();
        });
    }
    wake_.notify_one();
}

// Jobs are held by pointer, so growing the vector leaves references to submitted ones valid.
std::vector<std::unique_ptr<BlockJob>>& BlockThreads::Jobs() {
    while (jobs_.size() < InFlight()) jobs_.push_back(std::make_unique<BlockJob>());
    return jobs_;
}

void BlockThreads::Run(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace_back([task = std::move(task)](unsigned) { task(); });
    }
    wake_.notify_one();
}

void BlockThreads::RunPacking(Method method, std::function<void(CodecMemory&)> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace_back([this, method, task = std::move(task)](unsigned index) {
            task(memories_[index]->For(method));
        });
    }
    wake_.notify_one();
}

void BlockThreads::Work(unsigned index) {
    for (;;) {
        std::function<void(unsigned)> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Stopping alone does not end a worker: tasks still queued are run first, and the
            // destructor waits for them.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Run without the lock, so tasks start in queue order but may finish in another.
        task(index);
    }
}

}  // namespace zeb
