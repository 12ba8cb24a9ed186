// compress_entry.h — the entry compression driver: packs one file into one new entry at the
// end of the archive, block by block, across volumes in a multiple-volume set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "archive/entry_progress.h"
#include "archive/pack_ahead.h"
#include "codec/codec_memory.h"
#include "codec/parallel_pack.h"
#include "os/files.h"
#include "support/io_fault.h"

namespace zeb {

inline constexpr std::string_view kRatioText = " Ratio: ";
// Fewer bytes than this left on a volume after a block: the volume is closed at once.
inline constexpr int32_t kVolumeReserve = 4;

// The change to the next volume while a multiple-volume set is packed, carried out by the
// command that makes the set. The driver keeps bytesLeft down to date with every write.
class VolumeSink {
  public:
    virtual ~VolumeSink() = default;
    // Called with the current volume closed: asks for the next disk, creates the next volume
    // into `archive` and writes its archive header. With a continuation header it also sets
    // that header's path and comment lengths to 0, writes it and sets headerPosition to it;
    // without one, headerPosition is the position after the archive header. Sets bytesLeft to
    // the disk's free space less what was written. False: the user broke off at the prompt.
    virtual bool ChangeVolume(os::File& archive, EntryHeader* continuation,
                              uint32_t& headerPosition) = 0;

    int32_t bytesLeft = 0;  // on the current volume
};

// The run-wide items the driver reads and sets.
struct CompressRun {
    CodecMemory* memory = nullptr;  // set up for packing: the method and the Super Fast mark
    bool passwordSet = false;       // the request's password is not empty
    PasswordKey passwordKey{};
    VolumeSink* volumes = nullptr;      // multiple-volume mode when set
    EntryProgress* progress = nullptr;  // file line, ratio, bytes and files done, Esc
    BlockThreads* threads = nullptr;    // packs the blocks when set (the same bytes)
    PackAhead* ahead = nullptr;         // files packed ahead, when set
    bool breakFlag = false;             // set when the user broke off
    // The archive's size when the caller knows it and the archive's position is there (never
    // with volumes): the driver then asks for neither and keeps both with each entry it
    // completes. Whoever else writes to the archive resets it.
    std::optional<uint32_t> archiveEnd;
    // The source's full DOS path when the caller knows it (the same file as sourcePath): it is
    // opened by it, which saves resolving the request's relative path once more.
    std::string_view sourceFull;
    os::OpenedFile source;  // what opening the file packed last saw
    // With archiveEnd known, a file that cannot be opened is no fault: its DOS error is here
    // and nothing was written (0 when it was packed).
    int unopened = 0;
    std::vector<uint8_t> held, kept;  // the driver's buffers, kept from entry to entry
};

// Packs the file at sourcePath (a DOS path as the request holds it) into a new entry appended
// to the archive. On return the entry is complete, or run.breakFlag is set (Esc after a block
// or at a volume prompt; the entry stays as last written). An I/O error or a short write stops
// the entry where it happened and is returned; the caller ends the program or cleans up.
[[nodiscard]] IoFault CompressEntry(CompressRun& run, os::File& archive,
                                    std::string_view sourcePath);

// "0.000" for an empty file, else packed / size with three decimals.
std::string RatioText(uint32_t packed, uint32_t uncompressedSize);

}  // namespace zeb
