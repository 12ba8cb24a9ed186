// unpack_entry.cpp — one entry through the extraction driver, judged by its last part.
#include "archive/unpack_entry.h"

namespace zeb {

// Unpacks one entry and judges it by the header of its last part. That header is returned in last,
// and callers pass it on to StampOutput while the output is open and to GiveStoredAttributes once
// it is closed. A failed seek, a fault or a break returns before the check, with good still false.
UnpackedEntry UnpackEntry(CodecMemory& memory, os::File& archive, const ArchiveEntry& entry,
                          os::File* output, EntryProgress* progress, VolumeSource* volumes,
                          const PasswordKey& key, bool passwordGiven) {
    UnpackedEntry unpacked;
    unpacked.last = entry.header;
    if (const int error = os::Seek(archive, entry.dataOffset); error != 0) {
        unpacked.result.fault = IoFault::Io(error);
        return unpacked;
    }
    ExtractJob job;
    job.archive = &archive;
    job.output = output;
    job.uncompressedSize = entry.header.uncompressedSize;
    job.flags = entry.header.flags;
    job.progress = progress;
    job.volumes = volumes;
    unpacked.result = ExtractEntry(memory, job);
    if (unpacked.result.broken || unpacked.result.fault) return unpacked;
    // After a change of volume entry.header describes only the first part, so the judging header
    // comes from the volume reached.
    if (unpacked.result.volumeChanges != 0) unpacked.last = volumes->PartHeader();
    unpacked.good = EntryCheckGood(unpacked.result, unpacked.last, key, passwordGiven);
    return unpacked;
}

void StampOutput(os::File& output, const EntryHeader& last) {
    os::SetFileTime(output, last.timeStamp);
}

void GiveStoredAttributes(std::string_view path, const EntryHeader& last) {
    // The mask turns 0x30 into 0x20, so a directory bit in the entry is not applied to the file.
    os::SetAttributes(path, last.attributes & kStoredAttributes);
}

}  // namespace zeb
