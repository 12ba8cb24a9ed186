// set_walk.h — the entries of a volume set in order, over its volumes, as UnpackList takes
// them: the first volume's file count says how far the set goes; what is shown and chosen
// goes through the front end's SetWalkFrontEnd.
#pragma once

#include <cstdint>
#include <optional>

#include "archive/archive_format.h"
#include "archive/decode_ahead.h"
#include "archive/unpack_list.h"
#include "archive/volume_set.h"
#include "os/files.h"
#include "support/io_fault.h"

namespace zeb {

// What a front end chooses and is told while a set is walked.
class SetWalkFrontEnd {
  public:
    virtual ~SetWalkFrontEnd() = default;
    // Asked before each entry header is read: true stops the walk (an interrupt).
    virtual bool StopNow() { return false; }
    // An entry that begins here and is not passed over. False: it is passed with its parts.
    virtual bool Take(const ArchiveEntry& entry) = 0;
    // A part that continues an entry of a volume before it, where no entry passed over goes
    // on: its start is not in the set as walked. The walk goes on after it.
    virtual void StrayPart(const ArchiveEntry& entry) = 0;
    // No entry where one should begin: the walk stops.
    virtual void Damaged(uint32_t position) = 0;
    // The next volume was not found, the change was broken off or the volume is damaged (a
    // read fault is in Fault instead): the walk stops.
    virtual void VolumeStopped(uint32_t /*position*/) {}
    // At the end of a volume while the file count is not reached: whether the set goes on.
    virtual bool MoreVolumes() { return true; }
};

// How a set is walked.
struct SetWalkRule {
    // A split entry that is not unpacked is followed over its further volumes at once;
    // otherwise its parts are passed as the walk reaches them (and none is looked for once
    // the file count is reached).
    bool followParts = false;
    // Entries may be decoded ahead of the list within the volume open now.
    bool readAhead = false;
};

class SetWalk : public EntryWalk {
  public:
    // position: the first entry in the volume open in archive; volumeSize: that volume's end.
    SetWalk(os::File& archive, SetReader& volumes, SetWalkFrontEnd& frontEnd, uint32_t position,
            uint32_t volumeSize, uint16_t fileCount, SetWalkRule rule)
        : archive_(archive),
          volumes_(volumes),
          frontEnd_(frontEnd),
          position_(position),
          volumeSize_(volumeSize),
          fileCount_(fileCount),
          rule_(rule) {}

    Step Next(ArchiveEntry& entry) override;
    bool After(const ArchiveEntry& entry, const UnpackedListEntry& done) override;
    std::optional<AheadRange> Ahead() const override;

    // Entries that begin in the volumes walked (passed over ones too), and their bytes.
    uint32_t FilesReached() const { return filesReached_; }
    uint64_t BytesReached() const { return bytesReached_; }
    bool Damaged() const { return damaged_; }
    bool VolumeStopped() const { return volumeStopped_; }
    bool Stopped() const { return stopped_; }  // by StopNow
    const IoFault& Fault() const { return fault_; }

  private:
    // Goes on past an entry that is not unpacked; false when a change of volume failed.
    bool PassParts(const ArchiveEntry& entry);
    // The change to the next volume; false, after the front end is told, when it failed.
    bool NextVolume(uint8_t& flags);

    os::File& archive_;
    SetReader& volumes_;
    SetWalkFrontEnd& frontEnd_;
    uint32_t position_, volumeSize_;
    uint16_t fileCount_;
    SetWalkRule rule_;
    uint32_t filesReached_ = 0;
    uint64_t bytesReached_ = 0;
    // The entry walked last was not unpacked and goes on on the next volume: the part that
    // continues it is passed over too.
    bool passedGoesOn_ = false;
    bool damaged_ = false, volumeStopped_ = false, stopped_ = false;
    IoFault fault_;
};

}  // namespace zeb
