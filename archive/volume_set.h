// volume_set.h — following a multiple-volume set: the next volume's name, found through the
// front end (a disk prompt, or a look-up), opened, and its continuation header read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_format.h"
#include "archive/compress_entry.h"
#include "archive/extract_entry.h"
#include "os/files.h"
#include "support/io_fault.h"

namespace zeb {

// The volume after a volume: the same drive, folder and name, and the extension plus one when
// it is a number, else 001 (".ZEB" -> ".001", ".007" -> ".008", ".999" -> ".001"). Packing and
// extracting both count on from the extension of the volume before, so they always agree.
std::string NextVolumePath(std::string_view volumePath);

// Where the volume after a volume is looked for: under the host name of the volume before
// with the next extension ("long_name_set.zeb", "long_name_set.001"), else under the 8.3 name
// NextVolumePath gives (a set whose later volumes were made under their DOS names). For a
// set of 8.3 names both are one name.
struct NextVolumeNames {
    std::string previous;   // the volume before
    std::string extension;  // of the next one (".001")
    std::string byHost;     // DOS path of the host-named volume, there or to be made
    std::string plain;      // NextVolumePath(previous)
    // The one that is a file now, byHost first; none when neither is.
    std::optional<std::string> Present() const;
};
// While the volume before is there, its host name is followed; else the 8.3 name alone.
NextVolumeNames NextVolumeOf(std::string_view volumePath);

// Where the front end finds the next volume.
class VolumeFinder {
  public:
    virtual ~VolumeFinder() = default;
    // The file of the volume is there (after a disk prompt, say): found is its path. False: it
    // is not, or the user broke off.
    virtual bool Find(const NextVolumeNames& next, std::string& found) = 0;
    // The volume is there, but its continuation header does not hold.
    virtual void Damaged(const std::string& path) = 0;
};

// The extracting side: closes the volume, finds the next one, opens it and reads its
// continuation header (its archive header is read but not tested). Remembers the part read
// last.
class SetReader : public VolumeSource {
  public:
    SetReader(std::string volumePath, VolumeFinder& finder)
        : path_(std::move(volumePath)), finder_(finder) {}
    bool NextVolume(os::File& archive, uint8_t& partFlags) override;
    const EntryHeader& PartHeader() const override { return header_; }
    IoFault Fault() const override { return fault_; }

    // Follows the set anew from this volume.
    void Restart(std::string volumePath);
    const std::string& Path() const { return path_; }  // the volume open now
    uint32_t VolumeSize() const { return size_; }      // of that volume, after a change
    int Changes() const { return changes_; }
    // The last change found the next volume damaged (not broken off, not missing).
    bool FoundDamage() const { return damaged_; }

  private:
    std::string path_;
    VolumeFinder& finder_;
    uint32_t size_ = 0;
    int changes_ = 0;
    bool damaged_ = false;
    IoFault fault_;
    EntryHeader header_;
};

// How the front end gets each further volume of a set it writes: a disk with room after a
// prompt, or a file of a fixed size.
class VolumePolicy {
  public:
    virtual ~VolumePolicy() = default;
    // Called with the volume before closed and complete: the bytes the next volume (whose 8.3
    // name is `next`) may hold, after whatever the front end asks. None: it broke off.
    virtual std::optional<int32_t> Room(const std::string& next) = 0;
    // Creates the file of that volume into archive, open for writing.
    virtual IoFault Create(os::File& archive, const std::string& next) = 0;
};

// The packing side of a set: each change names the next volume (NextVolumePath), takes its
// room and its file from the policy and starts it with its archive header, and the
// continuation header of a split entry when there is one. A fault breaks the change off and
// is kept for the caller.
class SetWriter : public VolumeSink {
  public:
    SetWriter(std::string firstVolume, VolumePolicy& policy)
        : path_(std::move(firstVolume)), policy_(policy) {}
    // The first volume holds room bytes, its archive header and a comment of commentSize
    // among them.
    void Begin(int32_t room, size_t commentSize);
    bool ChangeVolume(os::File& archive, EntryHeader* continuation,
                      uint32_t& headerPosition) override;

    const std::string& Path() const { return path_; }  // the volume being written
    int Volumes() const { return volumes_; }           // the first one included
    const IoFault& Fault() const { return fault_; }
    bool BrokeOff() const { return brokeOff_; }  // the policy broke a change off

  private:
    std::string path_;
    VolumePolicy& policy_;
    int volumes_ = 1;
    bool brokeOff_ = false;
    IoFault fault_;
};

// The start of a later volume just created in archive: an archive header without counts or
// comment, then the continuation header of a split entry, when there is one, with its path and
// comment lengths set to 0. headerPosition: where that header is (or would be); bytesLeft: what
// is left of room, the bytes the volume may hold.
IoFault StartLaterVolume(os::File& archive, EntryHeader* continuation, int32_t room,
                         uint32_t& headerPosition, int32_t& bytesLeft);

}  // namespace zeb
