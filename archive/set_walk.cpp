// set_walk.cpp — the entries of a set over its volumes.
#include "archive/set_walk.h"

namespace zeb {

// Walks the entries of a set with position_ and volumeSize_ as offsets in whichever volume is open
// in archive_. Next reads headers from position_ and gives out those the front end takes, but
// leaves position_ on the entry given, so After has to be called before Next is called again.
// After and PassParts move the position on. Every change of volume goes through NextVolume, which
// refreshes volumeSize_ and leaves position_ to its caller; its failures end the walk with fault_
// or volumeStopped_ set.
bool SetWalk::NextVolume(uint8_t& flags) {
    if (volumes_.NextVolume(archive_, flags)) {
        volumeSize_ = volumes_.VolumeSize();
        return true;
    }
    if (volumes_.Fault()) {
        fault_ = volumes_.Fault();
        return false;
    }
    volumeStopped_ = true;
    frontEnd_.VolumeStopped(position_);
    return false;
}

bool SetWalk::PassParts(const ArchiveEntry& entry) {
    position_ = entry.End();
    uint8_t flags = entry.header.flags;
    if (!rule_.followParts) {
        // Nothing is opened here: Next meets the continuing part later and skips it without
        // calling it stray.
        passedGoesOn_ = (flags & EntryFlags::kContinuesOnNext) != 0;
        return true;
    }
    while ((flags & EntryFlags::kContinuesOnNext) != 0) {
        if (!NextVolume(flags)) return false;
        // The continuing part comes first in its volume, so the next entry begins right behind it.
        // An entry over three volumes takes two rounds.
        position_ = kArchiveHeaderSize + volumes_.PartHeader().entryLength;
    }
    return true;
}

EntryWalk::Step SetWalk::Next(ArchiveEntry& entry) {
    for (;;) {
        while (position_ < volumeSize_) {
            if (frontEnd_.StopNow()) {
                stopped_ = true;
                return Step::Stop;
            }
            int error = 0;
            const WalkStatus status = ReadEntryAt(archive_, position_, volumeSize_, entry, error);
            if (status == WalkStatus::IoError) {
                fault_ = IoFault::Io(error);
                return Step::Stop;
            }
            if (status != WalkStatus::Entry) {
                damaged_ = true;
                frontEnd_.Damaged(position_);
                return Step::Stop;
            }
            const EntryHeader& h = entry.header;
            const bool continuation = (h.flags & EntryFlags::kContinuesPrevious) != 0;
            // Every split entry is followed from its first part, so any other part met here
            // whose start was not passed over is out of place.
            if (continuation && !passedGoesOn_ && !IsPassedOver(h)) frontEnd_.StrayPart(entry);
            if (continuation || IsPassedOver(h)) {
                // Only a first part is counted, so a split entry counts once however many volumes
                // it covers.
                if (!continuation) {
                    ++filesReached_;
                    bytesReached_ += h.uncompressedSize;
                }
                passedGoesOn_ = (h.flags & EntryFlags::kContinuesOnNext) != 0;
                position_ = entry.End();
                continue;
            }
            passedGoesOn_ = false;
            ++filesReached_;
            bytesReached_ += h.uncompressedSize;
            if (frontEnd_.Take(entry)) return Step::Entry;
            if (!PassParts(entry)) return Step::Stop;
        }
        // The count is tested only at the end of a volume. With a count of 2 and the second entry
        // split there, the walk ends without asking for the next volume.
        if (filesReached_ >= fileCount_ || !frontEnd_.MoreVolumes()) return Step::End;
        uint8_t flags = 0;
        if (!NextVolume(flags)) return Step::Stop;
        position_ = kArchiveHeaderSize;
    }
}

bool SetWalk::After(const ArchiveEntry& entry, const UnpackedListEntry& done) {
    if (done.end != EntryEnd::Judged) return PassParts(entry);
    uint32_t partStart = entry.offset;
    // After a change of volume entry.offset belongs to a volume no longer open, so the last part
    // is measured from the archive header instead.
    if (done.unpacked.result.volumeChanges != 0) {
        volumeSize_ = volumes_.VolumeSize();
        partStart = kArchiveHeaderSize;
    }
    position_ = partStart + done.unpacked.last.entryLength;
    return true;
}

std::optional<AheadRange> SetWalk::Ahead() const {
    if (!rule_.readAhead) return std::nullopt;
    return AheadRange{volumeSize_, static_cast<uint64_t>(volumes_.Changes())};
}

}  // namespace zeb
