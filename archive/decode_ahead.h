// decode_ahead.h — the entries of an archive file decoded on threads ahead of the list that
// unpacks them. Everything that touches files, the screen or a question stays with the
// list's thread: it reads an entry's data, a thread decodes it in memory, and the list writes
// and judges it in entry order, as if it had been unpacked there.
#pragma once

#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/extract_entry.h"
#include "archive/unpack_entry.h"
#include "codec/codec_memory.h"
#include "codec/parallel_pack.h"
#include "os/files.h"

namespace zeb {

// The part of the archive file the list walks now: the entries up to end (the end of the
// volume open now, whose number is volume) may be read ahead.
struct AheadRange {
    uint32_t end = 0;
    uint64_t volume = 0;
};

// An entry larger than this (its data read, or unpacked when extracting) is streamed: its
// input read ahead and its blocks kept in bounded windows.
inline constexpr uint32_t kAheadEntryLimit = 8u << 20;
// An entry smaller than this unpacks faster than it is handed to a thread.
inline constexpr uint32_t kAheadEntryMinimum = 8u << 10;

class DecodeAhead {
  public:
    // Entries in flight: a fixed number per thread, and at most kAheadEntryLimit bytes per
    // thread (the first entry in flight may have twice as many). test: no bytes are kept.
    DecodeAhead(BlockThreads& threads, bool test);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // UnpackEntry of the entry, decoded ahead when it was; the entries after it in range are
    // read and handed to the threads first.
    UnpackedEntry Unpack(const AheadRange& range, CodecMemory& memory, os::File& archive,
                         const ArchiveEntry& entry, os::File* output, EntryProgress* progress,
                         VolumeSource* volumes, const PasswordKey& key, bool passwordGiven);

  private:
    struct Slot;
    void Fill(os::File& archive);
    void SupplyStreams(os::File& archive);
    void DropFront();
    void DropAll();
    // The entry header at scan_, from the scan's window of the archive.
    WalkStatus ScanEntry(os::File& archive, ArchiveEntry& entry);
    static constexpr uint32_t kScanWindow = 64u << 10;

    BlockThreads& threads_;
    bool test_;
    uint64_t budget_;
    std::vector<std::unique_ptr<Slot>> slots_;
    uint64_t submitted_ = 0, taken_ = 0, bytesInFlight_ = 0;
    bool started_ = false, scanStopped_ = false;
    AheadRange range_;
    uint32_t scan_ = 0;       // the next entry header to read ahead
    uint32_t last_ = 0;       // the entry unpacked last
    std::string scanBuffer_;  // the archive from scanBufferAt_ on, as the scan read it
    uint32_t scanBufferAt_ = 0;
};

}  // namespace zeb
