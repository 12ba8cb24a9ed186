// compress_entry.cpp — CompressEntry: header written provisional then final, the file read in
// chunks, each block compressed or stored, split across volumes when the set needs it.
#include "archive/compress_entry.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archive/file_source.h"
#include "codec/pack.h"
#include "os/dos.h"

namespace zeb {

namespace {

// The archive side of one entry: writes blocks, and in a multiple-volume set rewrites the
// header and changes the volume where the disk is full. A failed write stops the entry and is
// kept as the fault, as is a failed read of the source found before a block is written.
struct EntryWriter {
    CompressRun& run;
    os::File& archive;
    EntryHeader& header;
    const FileSource* source = nullptr;  // once the file is open
    uint32_t headerPosition = 0;
    uint32_t headerSize = 0;  // 35 + path length; 35 on a continuation volume
    uint32_t packed = 0;      // bytes of this entry's blocks on the current volume
    uint8_t flags = 0;
    IoFault fault{};
    // Without volumes and with the archive's end known, the header, the path and the first
    // block wait here, so that an entry of one block is written in one call with its final
    // header; a second block writes them out first.
    std::vector<uint8_t>* held = nullptr;

    bool Failed(IoFault f) {
        fault = f;
        return static_cast<bool>(fault);
    }
    bool Failed(int ioResult) { return Failed(IoFault::Io(ioResult)); }

    bool WriteHeader() {
        header.entryLength = headerSize + packed;
        header.flags = flags;
        const EntryHeaderBytes bytes = EncodeEntryHeader(header);
        if (held != nullptr) {  // the whole entry in one call, its end the archive's position
            std::copy(bytes.begin(), bytes.end(), held->begin());
            return WriteHeld();
        }
        if (Failed(os::Seek(archive, headerPosition))) return false;
        return !Failed(WriteAll(archive, bytes));
    }
    // What waits is written as it stands (the provisional header, when the entry goes on).
    bool WriteHeld() {
        std::vector<uint8_t>* const bytes = std::exchange(held, nullptr);
        return bytes == nullptr || !Failed(WriteAll(archive, *bytes));
    }
    // Ends this part of the entry on the current volume and goes on after a continuation
    // header on the next one. False when the user broke off at the prompt or a write failed.
    bool ContinueOnNextVolume() {
        flags |= EntryFlags::kContinuesOnNext;
        if (!WriteHeader()) return false;
        if (Failed(os::Close(archive))) return false;
        if (!run.volumes->ChangeVolume(archive, &header, headerPosition)) {
            run.breakFlag = true;
            return false;
        }
        headerSize = kEntryHeaderSize;
        flags = EntryFlags::kContinuesPrevious;
        packed = 0;
        return true;
    }

    bool WriteBlock(const uint8_t* block, uint32_t size) {
        if (source != nullptr && Failed(source->fault)) return false;
        VolumeSink* const volumes = run.volumes;
        if (held != nullptr) {
            if (held->size() == headerSize) {
                held->insert(held->end(), block, block + size);
                packed += size;
                return true;
            }
            if (!WriteHeld()) return false;
        }
        if (volumes == nullptr) {
            if (Failed(WriteAll(archive, {block, size}))) return false;
            packed += size;
            return true;
        }
        if (static_cast<int64_t>(size) > volumes->bytesLeft) {
            // The disk takes what it can; a short write is accepted here.
            const auto first = static_cast<uint32_t>(std::max<int32_t>(volumes->bytesLeft, 0));
            const os::IoResult r = os::Write(archive, {block, first});
            if (Failed(r.error)) return false;
            packed += r.count;
            if (!ContinueOnNextVolume()) return false;
            if (Failed(WriteAll(archive, {block + r.count, size - r.count}))) return false;
            packed = size - r.count;
            volumes->bytesLeft -= static_cast<int32_t>(size - r.count);
            return true;
        }
        if (Failed(WriteAll(archive, {block, size}))) return false;
        packed += size;
        volumes->bytesLeft -= static_cast<int32_t>(size);
        if (volumes->bytesLeft < kVolumeReserve) return ContinueOnNextVolume();
        return true;
    }
    bool BlockDone(uint32_t rawSize) {
        run.progress->BlockDone(rawSize);
        if (run.progress->EscPressed()) {
            run.breakFlag = true;
            return false;
        }
        return true;
    }
};

}  // namespace

std::string RatioText(uint32_t packed, uint32_t uncompressedSize) {
    if (uncompressedSize == 0) return "0.000";
    char text[32];
    std::snprintf(text, sizeof text, "%4.3f",
                  static_cast<double>(packed) / static_cast<double>(uncompressedSize));
    return text;
}

IoFault CompressEntry(CompressRun& run, os::File& archive, std::string_view sourcePath) {
    CodecMemory& memory = *run.memory;
    EntryProgress& progress = *run.progress;

    const bool known = run.archiveEnd.has_value() && run.volumes == nullptr;
    uint32_t end = known ? *run.archiveEnd : 0;
    run.archiveEnd.reset();  // until the entry is complete
    if (!known) {            // a known end is the archive's position
        if (const int error = os::Size(archive, end); error != 0) return IoFault::Io(error);
        if (const int error = os::Seek(archive, end); error != 0) return IoFault::Io(error);
    }
    const StoredNames names = StoredNamesOf(sourcePath);
    EntryHeader header = ProvisionalEntryHeader(names);
    EntryWriter writer{run, archive, header};
    writer.headerPosition = end;
    writer.headerSize = kEntryHeaderSize + header.pathLength;

    if (run.volumes != nullptr &&
        static_cast<int64_t>(writer.headerSize) >= run.volumes->bytesLeft) {
        // The entry begins on the next volume as an ordinary entry.
        if (const int error = os::Close(archive); error != 0) return IoFault::Io(error);
        if (!run.volumes->ChangeVolume(archive, nullptr, writer.headerPosition)) {
            run.breakFlag = true;
            return {};
        }
    }
    const EntryHeaderBytes provisional = EncodeEntryHeader(header);
    const auto* const path = reinterpret_cast<const uint8_t*>(names.path.data());
    if (known) {
        run.held.assign(provisional.begin(), provisional.end());
        run.held.insert(run.held.end(), path, path + header.pathLength);
        writer.held = &run.held;
    } else {
        if (const IoFault f = WriteAll(archive, provisional)) return f;
        if (const IoFault f = WriteAll(archive, {path, header.pathLength})) return f;
    }
    if (run.volumes != nullptr) run.volumes->bytesLeft -= static_cast<int32_t>(writer.headerSize);

    // Attributes, size and time from the open file itself: one look at it.
    os::File source;
    run.source = {};
    run.unopened = 0;
    if (const int error = os::OpenToRead(
            source, run.sourceFull.empty() ? sourcePath : run.sourceFull, run.source);
        error != 0) {
        if (!known) return IoFault::Io(error);
        run.unopened = error;
        run.archiveEnd = end;  // nothing was written
        return {};
    }
    const uint32_t size = run.source.size;
    // A file of one chunk keeps it for a stored block instead of reading it twice.
    FileSource reader{source, size};
    if (size <= kChunkSize) reader.kept = &run.kept;
    header.attributes = run.source.attributes;
    header.uncompressedSize = size;
    header.timeStamp = run.source.time;
    writer.flags = memory.superFastMark ? EntryFlags::kFixedTables : 0;

    progress.NewLine();
    progress.WriteText(sourcePath);

    writer.source = &reader;
    CheckValue checksum{};
    bool whole = true;
    const PackAhead::Taken ahead =
        run.ahead != nullptr ? run.ahead->Take(sourcePath, size) : PackAhead::Taken{};
    if (ahead.whole != nullptr) {
        // Packed on a thread from the bytes read ahead: its blocks written as they come.
        size_t at = 0;
        for (const PackedAhead::Block& block : ahead.whole->blocks) {
            whole = writer.WriteBlock(ahead.whole->bytes.data() + at, block.size) &&
                    writer.BlockDone(block.rawSize);
            if (!whole) break;
            at += block.size;
        }
        checksum = ahead.whole->checksum;
        reader.done = size;
    } else if (ahead.inBlocks) {
        // Read ahead in chunks, its blocks packed on the threads: taken in order.
        while (const BlockJob* job = run.ahead->NextBlock(memory)) {
            AddCheckValue(checksum, job->check);
            reader.fault = run.ahead->Fault();
            whole = writer.WriteBlock(job->block.data(), job->blockSize) &&
                    writer.BlockDone(job->rawSize);
            if (!whole) break;
        }
        reader.fault = run.ahead->Fault();
        reader.done = run.ahead->BytesRead();
    } else {
        // A file of one block gains nothing from the block threads.
        whole = run.threads != nullptr && run.threads->Count() > 1 && size > kChunkSize
                    ? ParallelPackBlocks(*run.threads, memory, reader, writer, checksum)
                    : PackBlocks(memory, reader, writer, checksum);
    }
    if (reader.fault) return reader.fault;
    if (writer.fault) return writer.fault;
    if (!whole) {  // broken off: the entry stays as last written
        if (!writer.WriteHeld()) return writer.fault;
        return {};
    }

    // A file that shrank while it was read is stored as read.
    header.uncompressedSize = reader.done;
    if (run.passwordSet) {
        writer.flags |= EntryFlags::kPassword;
        checksum = XorKey(checksum, run.passwordKey);
    }
    header.checkValue = checksum;
    const bool inOneCall = writer.held != nullptr;
    if (!writer.WriteHeader()) return writer.fault;
    if (const int error = os::Close(source); error != 0) return IoFault::Io(error);
    if (known) {
        const uint32_t entryEnd = writer.headerPosition + writer.headerSize + writer.packed;
        if (!inOneCall) {
            if (const int error = os::Seek(archive, entryEnd); error != 0)
                return IoFault::Io(error);
        }
        run.archiveEnd = entryEnd;
    }

    progress.MoveToColumn(sourcePath.size() < 38 ? 40 : 65);
    progress.WriteText(kRatioText);
    progress.WriteText(RatioText(writer.packed, header.uncompressedSize));
    progress.EntryDone();
    return {};
}

}  // namespace zeb
