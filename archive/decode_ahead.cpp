// decode_ahead.cpp — entries read on the list's thread, decoded on others, taken in order.
#include "archive/decode_ahead.h"

#include <algorithm>
#include <chrono>

namespace zeb {

// One place in the ring. The thread that calls Unpack fills it, a single job decodes into it, and
// it is filled again only after DropFront has taken that job's done signal. Either stream or
// decoded is in use for an entry, never both.
struct DecodeAhead::Slot {
    DecodedEntry decoded;
    std::unique_ptr<StreamedEntry> stream;  // an entry too large to be held: streamed
    ArchiveEntry entry;
    uint64_t bytes = 0;  // held in memory
    // Declared before memory, which is set up over it, so that it is destroyed after it.
    BlockPool pool{1u << 20};
    CodecMemory memory;
    bool ready = false;  // memory set up
    // Starts at zero, is released once by the job when it has finished with the slot, and is taken
    // in DropFront.
    std::binary_semaphore done{0};
};

DecodeAhead::DecodeAhead(BlockThreads& threads, bool test)
    : threads_(threads), test_(test), budget_(uint64_t{kAheadEntryLimit} * threads.Count()) {
    // Slots are held by pointer, so the address a job captures stays valid for as long as slots_
    // keeps it.
    slots_.resize(threads.InFlight() + 1);
    for (auto& slot : slots_) slot = std::make_unique<Slot>();
}

// Jobs hold plain pointers to slots, so each one in flight has to end before the slots are freed.
DecodeAhead::~DecodeAhead() { DropAll(); }

// Lets go of the oldest entry in flight, used or not; the caller makes sure there is one. Cancel
// comes first so that a streamed job need not run to its end, and the wait comes before anything
// the job may still touch is cleared. The slot keeps its codec memory for the next entry.
void DecodeAhead::DropFront() {
    Slot& slot = *slots_[taken_ % slots_.size()];
    if (slot.stream) slot.stream->Cancel();
    slot.done.acquire();
    slot.stream.reset();
    bytesInFlight_ -= slot.bytes;
    slot.decoded.packed.clear();
    slot.decoded.bytes.clear();
    ++taken_;
}

void DecodeAhead::DropAll() {
    while (taken_ < submitted_) DropFront();
    // The window may hold bytes of a volume that is being left.
    scanBuffer_.clear();
}

WalkStatus DecodeAhead::ScanEntry(os::File& archive, ArchiveEntry& entry) {
    // The headers of small entries lie close together: they are read a window at a time.
    const uint32_t end = range_.end;
    // Enough for a header and 255 bytes more, cut at the end of the range: with 40 bytes left,
    // need is 40.
    const uint64_t need = std::min<uint64_t>(kEntryHeaderSize + 255, end - scan_);
    if (scan_ < scanBufferAt_ || scan_ + need > scanBufferAt_ + scanBuffer_.size()) {
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(kScanWindow, end - scan_));
        scanBuffer_.clear();
        // When the window can't be read, this one entry is read directly, and the empty buffer
        // makes the next call try a window again.
        if (ReadBytesAt(archive, scan_, length, scanBuffer_) != 0) {
            scanBuffer_.clear();
            int error = 0;
            return ReadEntryAt(archive, scan_, end, entry, error);
        }
        scanBufferAt_ = scan_;
    }
    return ParseEntryAt(std::string_view(scanBuffer_).substr(scan_ - scanBufferAt_, need), scan_,
                        end, entry);
}

void DecodeAhead::Fill(os::File& archive) {
    // submitted_ and taken_ only grow, and their remainder picks the slot. With 5 slots, 3 taken
    // and 7 submitted, the next entry goes to slot 2; at 8 submitted the loop stops, as slot 3
    // still belongs to the oldest entry.
    while (!scanStopped_ && scan_ < range_.end && submitted_ - taken_ < slots_.size()) {
        ArchiveEntry entry;
        if (ScanEntry(archive, entry) != WalkStatus::Entry) {
            scanStopped_ = true;  // the list meets it itself
            return;
        }
        const EntryHeader& h = entry.header;
        const uint64_t packed = uint64_t{entry.dataLength} + kMaxBlockBytes;
        // Entries that continue across volumes are left to UnpackEntry, which is given the
        // volumes.
        const bool inOnePart =
            (h.flags & (EntryFlags::kContinuesPrevious | EntryFlags::kContinuesOnNext)) == 0 &&
            !IsPassedOver(h);
        // A small entry costs less to decode on the list's thread than to hand over, and so
        // does the entry it unpacks now when nothing is in flight before it: it would only
        // wait for it.
        if (!inOnePart || h.uncompressedSize < kAheadEntryMinimum ||
            (entry.offset == last_ && submitted_ == taken_)) {
            scan_ = entry.End();
            continue;
        }
        // A large entry is streamed: its input and its blocks pass through bounded windows.
        const bool streamed =
            packed > kAheadEntryLimit || (!test_ && h.uncompressedSize > kAheadEntryLimit);
        std::unique_ptr<StreamedEntry> stream;
        if (streamed)
            stream = std::make_unique<StreamedEntry>(entry.dataOffset, h.uncompressedSize, h.flags,
                                                     !test_);
        // A test keeps no unpacked bytes, so only the packed ones count.
        const uint64_t bytes =
            streamed ? stream->Bytes() : packed + (test_ ? 0 : h.uncompressedSize);
        // An entry over the budget still goes when nothing else is in flight, or it would never be
        // taken. With one thread the budget equals kAheadEntryLimit, while an entry held in memory
        // may need nearly twice that. scan_ stays put, so the next Fill meets this entry again.
        if (submitted_ != taken_ && bytesInFlight_ + bytes > budget_) return;
        Slot& slot = *slots_[submitted_ % slots_.size()];
        if (!slot.ready) {
            // A pool of this size always holds the decoding buffers.
            CodecMemorySetup(slot.memory, Method::Normal, false, slot.pool);
            slot.ready = true;
        }
        if (streamed) {
            slot.stream = std::move(stream);
            // The first input is read before the job starts; later input comes from SupplyStreams
            // and the replay, as the job itself never gets the archive.
            slot.stream->Supply(archive);
            slot.entry = entry;
            slot.bytes = bytes;
            bytesInFlight_ += bytes;
            scan_ = entry.End();
            ++submitted_;
            Slot* const job = &slot;
            threads_.Run([job] {
                job->stream->Decode(job->memory);
                job->done.release();
            });
            continue;
        }
        DecodedEntry& d = slot.decoded;
        d.packed.resize(packed);
        // On a failed seek or read nothing has been submitted and scan_ has not moved, so the slot
        // stays free and the entry falls to UnpackEntry.
        if (os::Seek(archive, entry.dataOffset) != 0) {
            scanStopped_ = true;
            return;
        }
        const os::IoResult r = os::Read(archive, {d.packed.data(), d.packed.size()});
        if (r.error != 0) {
            scanStopped_ = true;
            return;
        }
        // A short count means the file ended inside the margin read past the data, or inside the
        // data itself.
        d.toFileEnd = r.count < packed;
        d.packed.resize(r.count);
        d.uncompressedSize = h.uncompressedSize;
        d.flags = h.flags;
        d.keepBytes = !test_;
        d.bytes.reserve(test_ ? 0 : h.uncompressedSize);
        slot.entry = entry;
        slot.bytes = bytes;
        bytesInFlight_ += bytes;
        scan_ = entry.End();
        ++submitted_;
        Slot* const job = &slot;
        threads_.Run([job] {
            DecodeInMemory(job->memory, job->decoded);
            job->done.release();
        });
    }
}

// Tops up the input of each stream in flight, oldest first, on the calling thread.
void DecodeAhead::SupplyStreams(os::File& archive) {
    for (uint64_t k = taken_; k < submitted_; ++k) {
        Slot& slot = *slots_[k % slots_.size()];
        if (slot.stream) slot.stream->Supply(archive);
    }
}

// Expects entries in rising offset order within a range; an offset equal to or below the last one
// starts over. The result comes from the front slot if it holds exactly this entry, and otherwise
// from UnpackEntry on this thread.
UnpackedEntry DecodeAhead::Unpack(const AheadRange& range, CodecMemory& memory, os::File& archive,
                                  const ArchiveEntry& entry, os::File* output,
                                  EntryProgress* progress, VolumeSource* volumes,
                                  const PasswordKey& key, bool passwordGiven) {
    if (!started_ || range.volume != range_.volume || range.end != range_.end ||
        entry.offset <= last_) {
        // Another volume, or the walk went back: what was read ahead is let go.
        DropAll();
        started_ = true;
        range_ = range;
        scan_ = entry.offset;
        scanStopped_ = false;
    }
    last_ = entry.offset;
    // Entries read ahead that the caller has passed over.
    while (taken_ < submitted_ && slots_[taken_ % slots_.size()]->entry.offset < entry.offset)
        DropFront();
    // With nothing in flight, reading ahead resumes at this entry, even if an earlier one had
    // stopped it.
    if (taken_ == submitted_ && scan_ < entry.offset) {
        scan_ = entry.offset;
        scanStopped_ = false;
    }
    Fill(archive);
    SupplyStreams(archive);
    Slot* slot = taken_ < submitted_ ? slots_[taken_ % slots_.size()].get() : nullptr;
    // A front slot for a later entry is only set aside here: it stays in flight until its own turn
    // comes.
    if (slot != nullptr &&
        (slot->entry.offset != entry.offset || slot->entry.dataOffset != entry.dataOffset ||
         slot->entry.dataLength != entry.dataLength || !(slot->entry.header == entry.header)))
        slot = nullptr;
    if (slot == nullptr)
        return UnpackEntry(memory, archive, entry, output, progress, volumes, key, passwordGiven);
    if (slot->stream) {
        UnpackedEntry unpacked;
        unpacked.last = entry.header;
        ExtractJob job;
        job.output = output;
        job.uncompressedSize = entry.header.uncompressedSize;
        job.progress = progress;
        unpacked.result = ReplayStreamed(archive, *slot->stream, job);
        // Also ends the job if the replay stopped early. The drop has to follow the replay, which
        // reads from the slot.
        DropFront();
        if (unpacked.result.broken || unpacked.result.fault) return unpacked;
        unpacked.good = EntryCheckGood(unpacked.result, unpacked.last, key, passwordGiven);
        return unpacked;
    }
    // The streams behind it go on reading while it is decoded.
    while (!slot->done.try_acquire_for(std::chrono::milliseconds(1))) SupplyStreams(archive);
    slot->done.release();  // DropFront takes it
    // What was decoded in memory can't be used, so the entry is unpacked again from the archive,
    // after its slot is given back.
    if (!slot->decoded.whole) {
        DropFront();
        return UnpackEntry(memory, archive, entry, output, progress, volumes, key, passwordGiven);
    }
    UnpackedEntry unpacked;
    unpacked.last = entry.header;
    ExtractJob job;
    job.output = output;
    job.uncompressedSize = entry.header.uncompressedSize;
    job.flags = entry.header.flags;
    job.progress = progress;
    unpacked.result = ReplayDecoded(slot->decoded, job);
    DropFront();
    // A broken or faulted result returns before the check, leaving good at its initial value.
    if (unpacked.result.broken || unpacked.result.fault) return unpacked;
    unpacked.good = EntryCheckGood(unpacked.result, unpacked.last, key, passwordGiven);
    return unpacked;
}

}  // namespace zeb
