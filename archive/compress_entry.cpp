// compress_entry.cpp — CompressEntry: header written provisional then final, the file read in
// chunks, each block compressed or stored, split across volumes when the set needs it.
#include "archive/compress_entry.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "codec/pack.h"
#include "os/dos.h"
#include "support/fatal_exit.h"

namespace zeb {

namespace {

// Writes all bytes or ends the program; nothing to write writes nothing.
void WriteOrExit(os::File& file, const uint8_t* bytes, uint32_t count) {
    if (count != 0) zeb::WriteOrExit(file, std::span<const uint8_t>(bytes, count));
}

// The source file in chunks. Reads stop at the size taken when the file was opened, so the
// entry's size, check value and blocks always describe the same bytes.
struct FileSource {
    os::File& file;
    uint32_t size;      // taken at open
    uint32_t done = 0;  // bytes read
    uint32_t position = 0;

    bool AtEnd() { return done >= size || os::AtEnd(file); }
    uint32_t Read(uint8_t* to, uint32_t max) {
        const uint32_t want = std::min(max, size - done);
        const os::IoResult r = os::Read(file, {to, want});
        CheckOrExit(r.error);
        done += r.count;
        position += r.count;
        return r.count;
    }
    // The chunk once more, for a stored block.
    void ReadAgain(uint8_t* to, uint32_t count) {
        position -= count;
        CheckOrExit(os::Seek(file, position));
        const os::IoResult r = os::Read(file, {to, count});
        CheckOrExit(r.error);
        if (r.count != count) IoErrorExit(os::kDiskReadError);  // the file shrank meanwhile
        position += count;
    }
};

// The archive side of one entry: writes blocks, and in a multiple-volume set rewrites the
// header and changes the volume where the disk is full.
struct EntryWriter {
    CompressRun& run;
    os::File& archive;
    EntryHeader& header;
    uint32_t headerPosition = 0;
    uint32_t headerSize = 0;  // 35 + path length; 35 on a continuation volume
    uint32_t packed = 0;      // bytes of this entry's blocks on the current volume
    uint8_t flags = 0;

    void WriteHeader() {
        header.entryLength = headerSize + packed;
        header.flags = flags;
        CheckOrExit(os::Seek(archive, headerPosition));
        const EntryHeaderBytes bytes = EncodeEntryHeader(header);
        WriteOrExit(archive, bytes.data(), kEntryHeaderSize);
    }
    // Ends this part of the entry on the current volume and goes on after a continuation
    // header on the next one. False when the user broke off at the prompt.
    bool ContinueOnNextVolume() {
        flags |= EntryFlags::kContinuesOnNext;
        WriteHeader();
        CheckOrExit(os::Close(archive));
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
        VolumeSink* const volumes = run.volumes;
        if (volumes == nullptr) {
            WriteOrExit(archive, block, size);
            packed += size;
            return true;
        }
        if (static_cast<int64_t>(size) > volumes->bytesLeft) {
            // The disk takes what it can; a short write is accepted here.
            const auto first = static_cast<uint32_t>(std::max<int32_t>(volumes->bytesLeft, 0));
            const os::IoResult r = os::Write(archive, {block, first});
            CheckOrExit(r.error);
            packed += r.count;
            if (!ContinueOnNextVolume()) return false;
            WriteOrExit(archive, block + r.count, size - r.count);
            packed = size - r.count;
            volumes->bytesLeft -= static_cast<int32_t>(size - r.count);
            return true;
        }
        WriteOrExit(archive, block, size);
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

void CompressEntry(CompressRun& run, os::File& archive, std::string_view sourcePath) {
    CodecMemory& memory = *run.memory;
    EntryProgress& progress = *run.progress;

    uint32_t end = 0;
    CheckOrExit(os::Size(archive, end));
    CheckOrExit(os::Seek(archive, end));
    const StoredNames names = StoredNamesOf(sourcePath);
    EntryHeader header = ProvisionalEntryHeader(names);
    EntryWriter writer{run, archive, header};
    writer.headerPosition = end;
    writer.headerSize = kEntryHeaderSize + header.pathLength;

    if (run.volumes != nullptr &&
        static_cast<int64_t>(writer.headerSize) >= run.volumes->bytesLeft) {
        // The entry begins on the next volume as an ordinary entry.
        CheckOrExit(os::Close(archive));
        if (!run.volumes->ChangeVolume(archive, nullptr, writer.headerPosition)) {
            run.breakFlag = true;
            return;
        }
    }
    const EntryHeaderBytes provisional = EncodeEntryHeader(header);
    WriteOrExit(archive, provisional.data(), kEntryHeaderSize);
    WriteOrExit(archive, reinterpret_cast<const uint8_t*>(names.path.data()), header.pathLength);
    if (run.volumes != nullptr) run.volumes->bytesLeft -= static_cast<int32_t>(writer.headerSize);

    uint8_t attributes = 0;
    CheckOrExit(os::GetAttributes(sourcePath, attributes));
    os::File source;
    CheckOrExit(os::Open(source, sourcePath, os::Access::Read));
    uint32_t size = 0;
    CheckOrExit(os::Size(source, size));
    uint32_t timeStamp = 0;
    CheckOrExit(os::GetFileTime(source, timeStamp));
    header.attributes = attributes;
    header.uncompressedSize = size;
    header.timeStamp = timeStamp;
    writer.flags = memory.superFastMark ? EntryFlags::kFixedTables : 0;

    progress.NewLine();
    progress.WriteText(sourcePath);

    FileSource reader{source, size};
    CheckValue checksum{};
    if (!PackBlocks(memory, reader, writer, checksum)) return;  // broken off

    // A file that shrank while it was read is stored as read.
    header.uncompressedSize = reader.done;
    if (run.passwordSet) {
        writer.flags |= EntryFlags::kPassword;
        checksum = XorKey(checksum, run.passwordKey);
    }
    header.checkValue = checksum;
    writer.WriteHeader();
    CheckOrExit(os::Close(source));

    progress.MoveToColumn(sourcePath.size() < 38 ? 40 : 65);
    progress.WriteText(kRatioText);
    progress.WriteText(RatioText(writer.packed, header.uncompressedSize));
    progress.EntryDone();
}

}  // namespace zeb
