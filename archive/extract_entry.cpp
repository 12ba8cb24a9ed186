// extract_entry.cpp — the entry extraction driver.
#include "archive/extract_entry.h"

#include <algorithm>
#include <cstring>

#include "codec/decoder.h"

namespace zeb {
namespace {

// Reads up to `want` bytes into `into`; a failed read is retried from the same position, and
// the last failure is the fault. Returns the count read (short only at the end of the file).
uint32_t ReadWithRetry(os::File& archive, uint8_t* into, uint32_t want, IoFault& fault) {
    uint32_t position = 0;
    if (const int error = os::Position(archive, position); error != 0) {
        fault = IoFault::Io(error);
        return 0;
    }
    int error = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (attempt > 0) {
            if (const int seekError = os::Seek(archive, position); seekError != 0) {
                fault = IoFault::Io(seekError);
                return 0;
            }
        }
        const os::IoResult r = os::Read(archive, {into, want});
        if (r.error == 0) return r.count;
        error = r.error;
    }
    fault = IoFault::Io(error);
    return 0;
}

// Input read from the archive file, over further volumes of a set.
struct FileInput {
    const ExtractJob& job;
    uint32_t Read(uint8_t* into, uint32_t want, IoFault& fault) {
        return ReadWithRetry(*job.archive, into, want, fault);
    }
};

// Each block written, counted and asked about Esc, as it comes.
struct DirectBlocks {
    const ExtractJob& job;
    // False: the entry stops (a fault or a break is in result).
    bool Block(const BlockOutput& block, ExtractResult& result) {
        if (job.output != nullptr) {
            result.fault = WriteAll(*job.output, {block.bytes, block.count});
            if (result.fault) return false;
        }
        UpdateCheckValue(result.checkValue, {block.bytes, block.count});
        result.bytesDone += block.count;
        if (job.progress != nullptr) job.progress->BlockDone(block.count);
        if (job.progress != nullptr && job.progress->EscPressed()) {
            result.broken = true;
            return false;
        }
        return true;
    }
};

// The extraction loop over an input and a block handler; job.archive and job.volumes are used
// only for a part that goes on on the next volume. False when it stopped before the end.
template <class Input, class Blocks>
bool ExtractLoop(CodecMemory& memory, const ExtractJob& job, Input& source, Blocks& blocks,
                 ExtractResult& result) {
    Decoder decoder;
    StartEntry(decoder, (job.flags & EntryFlags::kFixedTables) != 0);
    std::memset(memory.history, 0, kHistorySize);
    uint8_t* const input = memory.output;
    uint32_t held = kMaxBlockBytes;  // the buffer counts as used up: the first refill is whole
    uint32_t used = kMaxBlockBytes;
    uint8_t partFlags = job.flags;  // of the part read last
    bool ended = false;             // no more data where it should go on: the rest is missing
    for (;;) {
        if (result.bytesDone >= job.uncompressedSize) {
            // The last part may be a continuation header on the next volume that holds only
            // the final check value: the caller reads it from there.
            if ((partFlags & EntryFlags::kContinuesOnNext) != 0) {
                if (job.volumes == nullptr) {
                    result.damaged = true;
                } else if (!job.volumes->NextVolume(*job.archive, partFlags)) {
                    result.fault = job.volumes->Fault();
                    result.broken = !result.fault;
                    return false;
                } else {
                    ++result.volumeChanges;
                }
            }
            break;
        }
        // Refill: the unused bytes move to the front, the rest of the 32003 is read behind.
        const uint32_t keep = held - used;
        std::memmove(input, input + used, keep);
        const uint32_t want = kMaxBlockBytes - keep;
        uint32_t got = ended ? 0 : source.Read(input + keep, want, result.fault);
        if (result.fault) return false;
        // A short read of a part that goes on continues on the next volume, as often as the
        // volumes stay shorter than the refill.
        while (got < want && (partFlags & EntryFlags::kContinuesOnNext) != 0) {
            if (job.volumes == nullptr) {
                ended = true;
                break;
            }
            if (!job.volumes->NextVolume(*job.archive, partFlags)) {
                result.fault = job.volumes->Fault();
                result.broken = !result.fault;
                return false;
            }
            ++result.volumeChanges;
            got += source.Read(input + keep + got, want - got, result.fault);
            if (result.fault) return false;
        }
        held = keep + got;
        const BlockOutput block = UnpackBlock(decoder, input, held, memory.history);
        if (block.status != BlockStatus::Ok) {
            result.damaged = true;
            break;
        }
        if (!blocks.Block(block, result)) return false;
        used = block.next;
    }
    // Blocks beyond the entry's size do not belong to it.
    if (result.bytesDone > job.uncompressedSize) result.damaged = true;
    return true;
}

// The end of an entry that was not stopped: the progress completed.
void EndProgress(const ExtractJob& job, const ExtractResult& result) {
    if (job.progress == nullptr) return;
    // A damaged entry still counts its whole size, so the bar ends where it should.
    if (result.bytesDone < job.uncompressedSize)
        job.progress->BlockDone(job.uncompressedSize - result.bytesDone);
    job.progress->EntryDone();
}

// Input from memory: the bytes read from the entry's data on; more than they hold is an
// overrun unless they reach the file's end.
struct MemoryInput {
    const DecodedEntry& from;
    size_t at = 0;
    bool overrun = false;
    uint32_t Read(uint8_t* into, uint32_t want, IoFault&) {
        const size_t left = from.packed.size() - at;
        if (want > left && !from.toFileEnd) {
            overrun = true;
            want = 0;
        }
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(want, left));
        std::memcpy(into, from.packed.data() + at, count);
        at += count;
        return count;
    }
};

// Blocks kept in memory with the check value after each; an overrun input ends the loop.
struct KeptBlocks {
    DecodedEntry& into;
    const MemoryInput& source;
    bool Block(const BlockOutput& block, ExtractResult& result) {
        if (source.overrun) return false;
        if (into.keepBytes)
            into.bytes.insert(into.bytes.end(), block.bytes, block.bytes + block.count);
        UpdateCheckValue(result.checkValue, {block.bytes, block.count});
        result.bytesDone += block.count;
        into.blocks.push_back({block.count, result.checkValue});
        return true;
    }
};

}  // namespace

// The decoding side of a streamed entry: input from the window as the list supplies it.
struct StreamInput {
    StreamedEntry& from;
    uint32_t Read(uint8_t* into, uint32_t want, IoFault& fault) {
        std::unique_lock lock(from.mutex_);
        from.wanting_ = true;
        if (from.listWaiting_) from.changed_.notify_all();
        from.changed_.wait(lock, [&] {
            return from.cancelled_ || from.inputEnded_ || from.inputFault_ ||
                   from.supplied_ - from.consumed_ >= want;
        });
        from.wanting_ = false;
        const uint64_t held = from.supplied_ - from.consumed_;
        if (from.cancelled_ || (held < want && from.inputFault_)) {
            // As the file read would: a fault, and nothing read. After a cancel any fault
            // does: the result is not used.
            fault = from.cancelled_ ? IoFault::Io(-1) : from.inputFault_;
            return 0;
        }
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(want, held));
        for (uint32_t done = 0; done < count;) {
            const uint32_t at = static_cast<uint32_t>(from.consumed_ % StreamedEntry::kInputWindow);
            const uint32_t n = std::min(count - done, StreamedEntry::kInputWindow - at);
            std::memcpy(into + done, from.window_.data() + at, n);
            done += n;
            from.consumed_ += n;
        }
        if (from.listWaiting_ && from.TakeReady()) from.changed_.notify_all();
        return count;
    }
};

// Each block kept for the list's thread, waiting while the kept ones fill their bound.
struct StreamBlocks {
    StreamedEntry& into;
    bool Block(const BlockOutput& block, ExtractResult& result) {
        UpdateCheckValue(result.checkValue, {block.bytes, block.count});
        result.bytesDone += block.count;
        StreamedEntry::Block kept;
        kept.count = block.count;
        kept.checkAfter = result.checkValue;
        if (into.keepBytes_) kept.bytes.assign(block.bytes, block.bytes + block.count);
        std::unique_lock lock(into.mutex_);
        into.roomWaiting_ = true;
        into.changed_.wait(lock, [&] {
            return into.cancelled_ || !into.keepBytes_ ||
                   into.blocks_.size() < StreamedEntry::kBlocksKept;
        });
        into.roomWaiting_ = false;
        if (into.cancelled_) return false;
        into.blocks_.push_back(std::move(kept));
        // A waiting list is woken for a batch of blocks, not for each: the end of the entry
        // and a want of input wake it too.
        if (into.listWaiting_ && into.blocks_.size() >= StreamedEntry::kWakeBatch)
            into.changed_.notify_all();
        return true;
    }
};

StreamedEntry::StreamedEntry(uint32_t dataOffset, uint32_t uncompressedSize, uint8_t flags,
                             bool keepBytes)
    : dataOffset_(dataOffset),
      uncompressedSize_(uncompressedSize),
      flags_(flags),
      keepBytes_(keepBytes) {}

uint64_t StreamedEntry::Bytes() const {
    return kInputWindow + (keepBytes_ ? uint64_t{kBlocksKept} * kMaxBlockLength * 2 : 0);
}

void StreamedEntry::Decode(CodecMemory& memory) {
    ExtractJob job;
    job.uncompressedSize = uncompressedSize_;
    job.flags = flags_;
    StreamInput source{*this};
    StreamBlocks blocks{*this};
    ExtractResult result;
    ExtractLoop(memory, job, source, blocks, result);
    std::lock_guard lock(mutex_);
    result_ = result;
    finished_ = true;
    changed_.notify_all();
}

bool StreamedEntry::TakeReady() const {
    return !blocks_.empty() || finished_ || (wanting_ && MayRead()) ||
           (blocks_.empty() && MayRead() && supplied_ - consumed_ < kInputWindow / 2);
}

bool StreamedEntry::MayRead() const {
    return !inputEnded_ && !inputFault_ && !finished_ && !cancelled_ &&
           kInputWindow - (supplied_ - consumed_) >= kMaxBlockBytes;
}

bool StreamedEntry::Supply(os::File& archive) {
    uint64_t supplied = 0, room = 0;
    {
        std::lock_guard lock(mutex_);
        if (!MayRead()) return false;
        supplied = supplied_;
        room = kInputWindow - (supplied_ - consumed_);
    }
    // Into the free part of the window, up to its wrap: the decoding does not touch it.
    const uint32_t at = static_cast<uint32_t>(supplied % kInputWindow);
    const uint32_t want =
        static_cast<uint32_t>(std::min<uint64_t>({room, kInputWindow - at, 256u << 10}));
    IoFault fault;
    uint32_t got = 0;
    if (const int error = os::Seek(archive, dataOffset_ + static_cast<uint32_t>(supplied));
        error != 0)
        fault = IoFault::Io(error);
    else
        got = ReadWithRetry(archive, window_.data() + at, want, fault);
    std::lock_guard lock(mutex_);
    supplied_ += got;
    if (fault)
        inputFault_ = fault;
    else if (got < want)
        inputEnded_ = true;
    if (wanting_) changed_.notify_all();
    return true;
}

bool StreamedEntry::Take(os::File& archive, std::vector<uint8_t>& bytes, uint32_t& count,
                         CheckValue& after) {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            listWaiting_ = true;
            changed_.wait(lock, [&] { return TakeReady(); });
            listWaiting_ = false;
            if (!blocks_.empty()) {
                Block& front = blocks_.front();
                bytes.swap(front.bytes);
                count = front.count;
                after = front.checkAfter;
                blocks_.pop_front();
                // The decoding waits for room: woken once half of the kept blocks are taken.
                if (roomWaiting_ && blocks_.size() <= kBlocksKept / 2) changed_.notify_all();
                return true;
            }
            if (finished_) return false;
        }
        Supply(archive);
    }
}

void StreamedEntry::Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

ExtractResult ExtractEntry(CodecMemory& memory, const ExtractJob& job) {
    ExtractResult result;
    FileInput source{job};
    DirectBlocks blocks{job};
    if (ExtractLoop(memory, job, source, blocks, result)) EndProgress(job, result);
    return result;
}

void DecodeInMemory(CodecMemory& memory, DecodedEntry& entry) {
    ExtractJob job;
    job.uncompressedSize = entry.uncompressedSize;
    job.flags = entry.flags;
    MemoryInput source{entry};
    KeptBlocks blocks{entry, source};
    entry.result = {};
    entry.blocks.clear();
    entry.bytes.clear();
    ExtractLoop(memory, job, source, blocks, entry.result);
    entry.whole = !source.overrun;
}

ExtractResult ReplayDecoded(const DecodedEntry& entry, const ExtractJob& job) {
    ExtractResult result;
    size_t at = 0;
    for (const DecodedEntry::Block& block : entry.blocks) {
        if (job.output != nullptr) {
            result.fault = WriteAll(*job.output, {entry.bytes.data() + at, block.count});
            if (result.fault) return result;
        }
        at += block.count;
        result.checkValue = block.checkAfter;
        result.bytesDone += block.count;
        if (job.progress != nullptr) job.progress->BlockDone(block.count);
        if (job.progress != nullptr && job.progress->EscPressed()) {
            result.broken = true;
            return result;
        }
    }
    result.damaged = entry.result.damaged;
    EndProgress(job, result);
    return result;
}

ExtractResult ReplayStreamed(os::File& archive, StreamedEntry& stream, const ExtractJob& job) {
    ExtractResult result;
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    CheckValue after{};
    while (stream.Take(archive, bytes, count, after)) {
        if (job.output != nullptr) {
            result.fault = WriteAll(*job.output, {bytes.data(), count});
            if (result.fault) return result;
        }
        result.checkValue = after;
        result.bytesDone += count;
        if (job.progress != nullptr) job.progress->BlockDone(count);
        if (job.progress != nullptr && job.progress->EscPressed()) {
            result.broken = true;
            return result;
        }
    }
    // A read that failed stops the entry where ExtractEntry would have stopped.
    if (stream.Result().fault) {
        result.fault = stream.Result().fault;
        return result;
    }
    result.damaged = stream.Result().damaged;
    EndProgress(job, result);
    return result;
}

bool EntryCheckGood(const ExtractResult& result, const EntryHeader& header, const PasswordKey& key,
                    bool passwordGiven) {
    return !result.damaged && result.checkValue == ExpectedCheckValue(header, key, passwordGiven);
}

std::string NextVolumeExtension(std::string_view extension) {
    std::string_view digits = extension;
    if (!digits.empty() && digits.front() == '.') digits.remove_prefix(1);
    uint32_t number = 0;
    bool whole = !digits.empty() && digits.size() <= 9;
    for (const char c : digits) {
        if (c < '0' || c > '9') whole = false;
        if (whole) number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    number = whole ? number + 1 : 1;
    if (number > 999) number = 1;  // the volume after 999 is 001
    std::string out = ".000";
    out[1] = static_cast<char>('0' + number / 100);
    out[2] = static_cast<char>('0' + number / 10 % 10);
    out[3] = static_cast<char>('0' + number % 10);
    return out;
}

}  // namespace zeb
