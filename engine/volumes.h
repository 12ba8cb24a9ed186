// volumes.h — multiple-volume sets: the names of the volumes, the disk prompts, the change to
// the next volume on both sides, and the commands "MVA" and "extractmva".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/compress_entry.h"
#include "archive/extract_entry.h"
#include "archive/archive_format.h"
#include "engine/engine_state.h"
#include "engine/engine_texts.h"
#include "engine/progress_window.h"
#include "os/files.h"
#include "support/fatal_exit.h"

namespace zeb {

// A new disk must have more than this many bytes free; the first one at least kMinFirstDisk
// after the archive header and comment.
inline constexpr int32_t kMinNextDisk = 20000;
inline constexpr int32_t kMinFirstDisk = 10000;

// The volume after a volume: the same drive, folder and name, and the extension plus one when
// it is a number, else 001 (".ZEB" -> ".001", ".007" -> ".008", ".999" -> ".001"). Packing and
// extracting both count on from the extension of the volume before, so they always agree.
std::string NextVolumePath(std::string_view volumePath);

// Clears the status line and returns to the working window at a remembered cursor position.
void EndStatusLine(int column, int row);

// Asks for the disk of the next volume on the status line until the check accepts it (Enter)
// or the user presses Esc, then clears the status line and restores the working window.
// False on Esc.
bool AskForDisk(std::string_view prompt, std::string_view volumePath,
                const std::function<bool()>& accept);

// The extracting side: closes the volume, asks for the next disk until its volume file is
// there, opens it and reads the continuation header. Remembers the part read last.
class VolumeReader : public VolumeSource {
  public:
    explicit VolumeReader(std::string volumePath) : path_(std::move(volumePath)) {}
    bool NextVolume(os::File& archive, uint8_t& partFlags) override;

    const std::string& Path() const { return path_; }  // the volume open now
    uint32_t VolumeSize() const { return size_; }      // of that volume, after a change
    int Changes() const { return changes_; }
    // The last change found the next volume damaged (not broken off with Esc).
    bool FoundDamage() const { return damaged_; }
    // The continuation header of the part read last (valid after a change).
    const EntryHeader& PartHeader() const override { return header_; }

  private:
    std::string path_;
    uint32_t size_ = 0;
    int changes_ = 0;
    bool damaged_ = false;
    EntryHeader header_;
};

// The packing side: asks for the next disk until one has room, creates the next volume with
// its archive header (and the continuation header of a split entry). The volume being written
// is registered for erasure at a fatal exit; a volume that is complete is not.
class VolumeWriter : public VolumeSink {
  public:
    VolumeWriter(std::string firstVolume, int drive)
        : path_(std::move(firstVolume)), drive_(drive) {}
    bool ChangeVolume(os::File& archive, EntryHeader* continuation,
                      uint32_t& headerPosition) override;

    // Registers the volume now open in the file as the one being written.
    void Writing(os::File& archive);
    // The current volume is complete (or abandoned): no longer erased at an exit.
    void Done() { guard_.reset(); }
    // Closes and erases the volume being written, if any.
    void Abandon();
    const std::string& Path() const { return path_; }
    bool BrokeAtPrompt() const { return brokeAtPrompt_; }

  private:
    std::string path_;
    int drive_;
    bool brokeAtPrompt_ = false;
    std::optional<ScopedOutputFile> guard_;
};

// A disk that cannot take the continuation header and the rest of a whole block is refused
// at the prompt as well, so a set never ends with a full disk in the middle of a block.
inline constexpr int32_t kRoomForABlock = 12 + 35 + 32003;
bool DiskAccepted(int32_t freeBytes);

void RunCreateMvaCommand(EngineRun& run);
void RunExtractMvaCommand(EngineRun& run);

}  // namespace zeb
