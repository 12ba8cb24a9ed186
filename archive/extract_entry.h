// extract_entry.h — the entry extraction driver: refills the input, hands each block to the
// decoder, writes or tests, keeps the check value and the progress, follows a split entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "archive/entry_progress.h"
#include "codec/codec_memory.h"
#include "codec/stream_format.h"
#include "os/files.h"
#include "support/io_fault.h"

namespace zeb {

// Read attempts per refill, each after seeking back to where the read began.
inline constexpr int kReadAttempts = 5;

// The change to the next volume of a multiple-volume set, carried out by the command that
// extracts the set (it closes the volume, prompts for the disk, opens and checks the next one).
class VolumeSource {
  public:
    virtual ~VolumeSource() = default;
    // True: `archive` is open on the next volume right after its continuation header, and
    // partFlags holds that header's flags (bit 0: the entry goes on once more). False: the
    // change was broken off (Esc at the prompt, a damaged volume); the driver returns with its
    // break flag set.
    virtual bool NextVolume(os::File& archive, uint8_t& partFlags) = 0;
    // The continuation header of the part read last (valid after a change).
    virtual const EntryHeader& PartHeader() const = 0;
    // The read or open that broke the last change off, if one did.
    virtual IoFault Fault() const { return {}; }
};

struct ExtractJob {
    os::File* archive = nullptr;  // positioned at the entry's compressed data
    os::File* output = nullptr;   // none: test mode, nothing is written
    uint32_t uncompressedSize = 0;
    uint8_t flags = 0;  // EntryFlags of the entry's first part
    EntryProgress* progress = nullptr;
    // None: an entry that continues on another volume ends as damaged where its part ends.
    VolumeSource* volumes = nullptr;
};

struct ExtractResult {
    CheckValue checkValue{};  // S0 S1 S2 S3 over the produced bytes
    uint32_t bytesDone = 0;   // of this entry
    bool broken = false;      // Esc at a block end, or a volume change broken off
    bool damaged = false;     // the data is damaged or ends early: the entry fails its check
    IoFault fault;            // a read or write failed: the entry stopped there
    int volumeChanges = 0;    // volumes the entry went on to
};

// Unpacks one entry with the decoding buffers of the memory setup (history and the input
// buffer of 32003 bytes). A read that fails all its attempts, or a write that fails or falls
// short, stops the entry with result.fault set. Counts the file as done unless broken or
// faulted.
ExtractResult ExtractEntry(CodecMemory& memory, const ExtractJob& job);

// An entry decoded in memory, away from its files: the bytes from its data on (to the end of
// the file, or far enough for a whole entry), decoded block by block with the check value
// after each, so that ReplayDecoded gives the result ExtractEntry would have given.
struct DecodedEntry {
    std::vector<uint8_t> packed;  // from the entry's data on
    bool toFileEnd = false;       // packed reaches the end of the archive file
    uint32_t uncompressedSize = 0;
    uint8_t flags = 0;       // of an entry that does not go on on another volume
    bool keepBytes = false;  // the unpacked bytes are kept (extracting, not testing)
    // Results
    struct Block {
        uint32_t count = 0;
        CheckValue checkAfter{};
    };
    std::vector<Block> blocks;
    std::vector<uint8_t> bytes;  // when kept
    ExtractResult result;
    bool whole = false;  // false: the data reached past packed, the entry is unpacked again
};

// Decodes entry.packed with the decoding buffers of memory (of this thread alone).
void DecodeInMemory(CodecMemory& memory, DecodedEntry& entry);
// The decoded blocks written to job.output (none: testing) and counted to job.progress as
// ExtractEntry writes and counts them, Esc asked after each; the result ExtractEntry returns.
ExtractResult ReplayDecoded(const DecodedEntry& entry, const ExtractJob& job);

// The judge rule after a normal return: good when the data was whole and the computed value
// equals the stored one, XOR-ed with the key when the header has the password flag and a
// password was given.
bool EntryCheckGood(const ExtractResult& result, const EntryHeader& header, const PasswordKey& key,
                    bool passwordGiven);

// The extension of the next volume: the current one (with its dot) plus one when it reads as
// a whole number, else 1, in three digits: ".ZEB" -> ".001", ".007" -> ".008", ".999" -> ".001".
std::string NextVolumeExtension(std::string_view extension);

}  // namespace zeb
