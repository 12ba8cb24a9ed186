// volumes.h — multiple-volume sets: the names of the volumes, the disk prompts, the change to
// the next volume on both sides, and the commands "MVA" and "extractmva".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_format.h"
#include "archive/compress_entry.h"
#include "archive/extract_entry.h"
#include "archive/volume_set.h"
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

// Clears the status line and returns to the working window at a remembered cursor position.
void EndStatusLine(int column, int row);

// Asks for the disk of the next volume on the status line until the check accepts it (Enter)
// or the user presses Esc, then clears the status line and restores the working window.
// False on Esc.
bool AskForDisk(std::string_view prompt, std::string_view volumePath,
                const std::function<bool()>& accept);

// The extracting side's way to the next volume: the disk prompt until its file is there; a
// damaged volume is said in a message window.
class DiskPrompt : public VolumeFinder {
  public:
    bool Find(const NextVolumeNames& next, std::string& found) override;
    void Damaged(const std::string& path) override;
};

// A set followed with the disk prompts.
class VolumeReader : public SetReader {
  public:
    explicit VolumeReader(std::string volumePath) : SetReader(std::move(volumePath), prompt_) {}

  private:
    DiskPrompt prompt_;
};

// The engine's way to each further volume of a set it writes: the disk prompt until a disk
// has room. The volume being written is registered for erasure at a fatal exit; a volume that
// is complete is not.
class DiskVolumes : public VolumePolicy {
  public:
    explicit DiskVolumes(int drive) : drive_(drive) {}
    std::optional<int32_t> Room(const std::string& next) override;
    IoFault Create(os::File& archive, const std::string& next) override;

    // Registers the volume now open in the file as the one being written.
    void Writing(os::File& archive);
    // The current volume is complete (or abandoned): no longer erased at an exit.
    void Done() { guard_.reset(); }
    // Closes and erases the volume being written, if any.
    void Abandon();

  private:
    int drive_;
    std::optional<ScopedOutputFile> guard_;
};

// A disk that cannot take the continuation header and the rest of a whole block is refused
// at the prompt as well, so a set never ends with a full disk in the middle of a block.
inline constexpr int32_t kRoomForABlock = 12 + 35 + 32003;
bool DiskAccepted(int32_t freeBytes);

void RunCreateMvaCommand(const EngineRequest& request, CommandFiles& files);
void RunExtractMvaCommand(const EngineRequest& request, CommandFiles& files);

}  // namespace zeb
