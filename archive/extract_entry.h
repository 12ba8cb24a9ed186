// extract_entry.h — the entry extraction driver: refills the input, hands each block to the
// decoder, writes or tests, keeps the check value and the progress, follows a split entry.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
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

// An entry too large to be held decoded on a thread while the list's thread streams it: the
// list's thread reads the archive ahead into a bounded input window (Supply), the thread
// decodes from that window as ExtractEntry would read the file and keeps a bounded number of
// blocks, and the list's thread takes them in order (Take), writing and counting each as
// ExtractEntry does. Neither side holds the whole entry.
class StreamedEntry {
  public:
    // Input bytes read ahead at most, and decoded blocks kept at most when they are extracted.
    static constexpr uint32_t kInputWindow = 2u << 20;
    static constexpr uint32_t kBlocksKept = 64;
    // Blocks decoded before a waiting list's thread is woken (at the latest).
    static constexpr uint32_t kWakeBatch = 8;

    StreamedEntry(uint32_t dataOffset, uint32_t uncompressedSize, uint8_t flags, bool keepBytes);
    StreamedEntry(const StreamedEntry&) = delete;
    StreamedEntry& operator=(const StreamedEntry&) = delete;
    // Memory held while it is in flight.
    uint64_t Bytes() const;

    // The decoding thread: the whole entry, then Finished.
    void Decode(CodecMemory& memory);

    // The list's thread: reads the next piece of the archive into the window when it has room.
    // False when there was nothing to read.
    bool Supply(os::File& archive);
    // The next decoded block (its bytes when kept), the input supplied while it waits; false
    // after the last one, and Result() is the entry's.
    bool Take(os::File& archive, std::vector<uint8_t>& bytes, uint32_t& count, CheckValue& after);
    // The decoding stops at its next step; what it gives after is not used.
    void Cancel();
    const ExtractResult& Result() const { return result_; }

  private:
    struct Block {
        std::vector<uint8_t> bytes;
        uint32_t count = 0;
        CheckValue checkAfter{};
    };
    friend struct StreamInput;
    friend struct StreamBlocks;
    bool MayRead() const;    // under the lock
    bool TakeReady() const;  // under the lock: what the list's thread waits for is there

    const uint32_t dataOffset_, uncompressedSize_;
    const uint8_t flags_;
    const bool keepBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> window_ = std::vector<uint8_t>(kInputWindow);
    uint64_t supplied_ = 0, consumed_ = 0;  // input bytes, counted from the entry's data
    bool inputEnded_ = false;               // the file ended: no more input
    IoFault inputFault_;                    // a read failed: no more input
    bool wanting_ = false;                  // the decoding waits for input
    bool roomWaiting_ = false;              // the decoding waits for room for a block
    bool listWaiting_ = false;              // the list's thread waits in Take
    std::deque<Block> blocks_;
    bool finished_ = false, cancelled_ = false;
    ExtractResult result_;
};

// A streamed entry's blocks written to job.output (none: testing) and counted to job.progress
// as ExtractEntry writes and counts them, Esc asked after each, the input supplied from
// archive meanwhile; the result ExtractEntry returns. The caller cancels the stream after.
ExtractResult ReplayStreamed(os::File& archive, StreamedEntry& stream, const ExtractJob& job);

// The judge rule after a normal return: good when the data was whole and the computed value
// equals the stored one, XOR-ed with the key when the header has the password flag and a
// password was given.
bool EntryCheckGood(const ExtractResult& result, const EntryHeader& header, const PasswordKey& key,
                    bool passwordGiven);

// The extension of the next volume: the current one (with its dot) plus one when it reads as
// a whole number, else 1, in three digits: ".ZEB" -> ".001", ".007" -> ".008", ".999" -> ".001".
std::string NextVolumeExtension(std::string_view extension);

}  // namespace zeb
