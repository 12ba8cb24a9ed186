// pack_ahead.cpp — files read in order, packed on threads, taken in order.
#include "archive/pack_ahead.h"

#include <algorithm>

#include "archive/file_source.h"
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

// A larger file: its chunks placed as PackBlocks places them and packed on the threads, its
// blocks settled in order as they are taken (see ParallelPackBlocks).
struct PackAhead::Stream {
    Stream(Method method, os::File opened, uint32_t size)
        : file(std::move(opened)), source{file, size}, starts(method) {}
    os::File file;
    FileSource source;
    BlockStarts starts;
    bool atEnd = false;
    std::deque<BlockJob*> jobs;  // placed and not yet taken back, in order
    std::vector<uint8_t> history = std::vector<uint8_t>(kHistoryBlock);  // of the next taken
    uint32_t entered = 0;
    uint64_t placed = 0, taken = 0;
    uint64_t placedWrongBelow = 0;  // jobs placed before the last stored text chunk was settled
};

struct PackAhead::Ahead {
    std::string path;
    uint32_t size = 0;
    Slot* slot = nullptr;            // read whole
    std::unique_ptr<Stream> stream;  // or in chunks
};

PackAhead::PackAhead(BlockThreads& threads, Method method, std::vector<AheadFile> files)
    : threads_(threads), method_(method), files_(std::move(files)) {
    slots_.resize(kAheadFilesPerThread * threads.Count() + 1);
    for (auto& slot : slots_) {
        slot = std::make_unique<Slot>();
        freeSlots_.push_back(slot.get());
    }
    // As many block jobs as the larger files have chunks, up to the limit.
    uint64_t chunks = 0;
    for (const AheadFile& file : files_)
        if (file.size > kAheadFileLimit) chunks += (file.size + kChunkSize - 1) / kChunkSize;
    jobs_.resize(static_cast<size_t>(
        std::min<uint64_t>(chunks, kAheadBlocksPerThread * threads.Count() + 1)));
    // They are made on the threads, a share each: their pages are first touched there, while
    // the list's thread goes on with its own start.
    makers_ = std::min<size_t>(threads.Count(), jobs_.size());
    for (size_t t = 0; t < makers_; ++t)
        threads_.Run([this, t] {
            for (size_t k = t; k < jobs_.size(); k += makers_)
                jobs_[k] = std::make_unique<BlockJob>();
            jobsMade_.release();
        });
}

void PackAhead::AwaitJobs() {
    if (jobsReady_) return;
    for (size_t t = 0; t < makers_; ++t) jobsMade_.acquire();
    for (auto& job : jobs_) freeJobs_.push_back(job.get());
    jobsReady_ = true;
}

PackAhead::~PackAhead() {
    while (!queue_.empty()) DropFront();
    AwaitJobs();
}

BlockJob* PackAhead::FreeJob() {
    AwaitJobs();
    return freeJobs_.empty() ? nullptr : freeJobs_.back();
}

void PackAhead::DropFront() {
    Ahead& ahead = queue_.front();
    if (ahead.slot != nullptr) {
        Slot& slot = *ahead.slot;
        slot.done.acquire();
        // raw keeps its bytes: the next file read into it need not clear them first.
        slot.packed.bytes.clear();
        slot.packed.blocks.clear();
        freeSlots_.push_back(&slot);
    } else {
        Stream& stream = *ahead.stream;
        for (size_t k = 0; k < stream.jobs.size(); ++k) {
            if (k != 0 || !blockGiven_) stream.jobs[k]->done.acquire();
            freeJobs_.push_back(stream.jobs[k]);
        }
        if (stream.file.IsOpen()) os::Close(stream.file);
    }
    blockGiven_ = false;
    queue_.pop_front();
}

bool PackAhead::FillStream(Stream& stream) {
    while (!stream.atEnd) {
        BlockJob* const job = FreeJob();
        if (job == nullptr) return false;
        if (stream.source.AtEnd() || !stream.starts.Next(stream.source, *job)) {
            stream.atEnd = true;
            break;
        }
        freeJobs_.pop_back();
        threads_.Submit(method_, *job);
        stream.jobs.push_back(job);
        ++stream.placed;
    }
    // The file is read: its handle is not kept for the blocks still in flight.
    if (stream.file.IsOpen()) os::Close(stream.file);
    return true;
}

void PackAhead::Fill() {
    for (;;) {
        if (!queue_.empty() && queue_.back().stream && !FillStream(*queue_.back().stream)) return;
        // A file is opened only when there is room for it either way: a slot and a block job.
        if (next_ >= files_.size() || freeSlots_.empty() ||
            (!jobs_.empty() && FreeJob() == nullptr))
            return;
        const std::string& path = files_[next_++].path;
        os::File file;
        if (os::Open(file, path, os::Access::Read) != 0) continue;
        uint32_t size = 0;
        if (os::Size(file, size) != 0) continue;
        if (size > kAheadFileLimit && jobs_.empty()) continue;  // not expected: the driver packs it
        if (size > kAheadFileLimit) {
            queue_.push_back(
                {path, size, nullptr, std::make_unique<Stream>(method_, std::move(file), size)});
            continue;
        }
        Slot& slot = *freeSlots_.back();
        PackedAhead& p = slot.packed;
        p.raw.resize(size);
        const os::IoResult r = os::Read(file, {p.raw.data(), p.raw.size()});
        os::Close(file);
        if (r.error != 0 || r.count != size) continue;
        freeSlots_.pop_back();
        p.path = path;
        queue_.push_back({path, size, &slot, nullptr});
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

PackAhead::Taken PackAhead::Take(std::string_view path, uint32_t size) {
    if (holding_) {
        DropFront();
        holding_ = false;
    }
    Fill();
    // A path met further on: the files before it are let go; one not met is left alone.
    size_t found = queue_.size();
    for (size_t k = 0; k < queue_.size(); ++k)
        if (queue_[k].path == path) {
            found = k;
            break;
        }
    if (found == queue_.size()) return {};
    for (size_t i = 0; i < found; ++i) DropFront();
    Fill();
    Ahead& ahead = queue_.front();
    // A file that changed its size since it was read ahead, or whose reading failed before it
    // was taken, is packed by the driver from its own reading.
    if (ahead.size != size || (ahead.stream && ahead.stream->source.fault)) {
        DropFront();
        return {};
    }
    holding_ = true;
    if (ahead.stream) return {nullptr, true};
    ahead.slot->done.acquire();
    ahead.slot->done.release();  // DropFront takes it
    return {&ahead.slot->packed, false};
}

const BlockJob* PackAhead::NextBlock(CodecMemory& memory) {
    Stream& stream = *queue_.front().stream;
    if (blockGiven_) {
        freeJobs_.push_back(stream.jobs.front());
        stream.jobs.pop_front();
        blockGiven_ = false;
    }
    Fill();
    if (stream.jobs.empty()) return nullptr;
    BlockJob& job = *stream.jobs.front();
    job.done.acquire();
    blockGiven_ = true;
    const bool placedRight = stream.taken >= stream.placedWrongBelow;
    ++stream.taken;
    SettleBlockJob(memory, job, stream.history, stream.entered, placedRight);
    if (job.storedText) {
        stream.starts.Restart(stream.history.data());
        for (size_t k = 1; k < stream.jobs.size(); ++k) stream.starts.PlaceAgain(*stream.jobs[k]);
        stream.placedWrongBelow = stream.placed;
    }
    return &job;
}

IoFault PackAhead::Fault() const { return queue_.front().stream->source.fault; }

uint32_t PackAhead::BytesRead() const { return queue_.front().stream->source.done; }

}  // namespace zeb
