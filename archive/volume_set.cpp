// volume_set.cpp — the next volume of a set, found, opened and checked.
#include "archive/volume_set.h"

#include "os/drives.h"

namespace zeb {

// Steps from one volume of a set to the next, for reading and for writing. The reader closes its
// volume, lets the finder choose between the names NextVolumeOf works out, opens the file found
// and leaves it at the part's data. The writer asks its policy for room and then for a file, and
// StartLaterVolume puts the headers in. Both count on from path_, so it has to name the volume
// just finished when a change begins. After a false result, the fault and the flags tell the
// causes apart.
std::string NextVolumePath(std::string_view volumePath) {
    const os::PathParts parts = os::SplitPath(volumePath);
    return parts.directory + parts.name + NextVolumeExtension(parts.extension);
}

std::optional<std::string> NextVolumeNames::Present() const {
    // The order of the list puts the host name first; a folder of that name is passed over.
    for (const std::string* path : {&byHost, &plain})
        if (os::Exists(*path) && !os::IsDirectory(*path)) return *path;
    return std::nullopt;
}

NextVolumeNames NextVolumeOf(std::string_view volumePath) {
    NextVolumeNames next;
    next.previous = std::string(volumePath);
    next.extension = NextVolumeExtension(os::SplitPath(volumePath).extension);
    next.plain = NextVolumePath(volumePath);
    const std::optional<os::SiblingName> sibling =
        os::SiblingByHostName(volumePath, next.extension);
    next.byHost = sibling ? sibling->dos : next.plain;
    return next;
}

// NextVolume sets damaged_ and fault_ but does not clear them, so a reader used again after a
// failure needs this call.
void SetReader::Restart(std::string volumePath) {
    path_ = std::move(volumePath);
    size_ = 0;
    changes_ = 0;
    damaged_ = false;
    fault_ = {};
    header_ = {};
}

bool SetReader::NextVolume(os::File& archive, uint8_t& partFlags) {
    // Closed before the finder is asked, as its prompt may have the disk changed.
    if (const int error = os::Close(archive); error != 0) {
        fault_ = IoFault::Io(error);
        return false;
    }
    std::string next;
    if (!finder_.Find(NextVolumeOf(path_), next)) return false;
    path_ = next;
    ++changes_;
    int error = os::Open(archive, next, os::Access::Read);
    if (error == 0) error = os::Size(archive, size_);
    if (error != 0) {
        fault_ = IoFault::Io(error);
        return false;
    }
    ArchiveEntry part;
    const WalkStatus status = ReadEntryAt(archive, kArchiveHeaderSize, size_, part, error);
    if (status == WalkStatus::IoError) {
        fault_ = IoFault::Io(error);
        return false;
    }
    // Even a plain end of the file counts as damage here, since a later volume has to begin with a
    // part. fault_ stays empty.
    if (status != WalkStatus::Entry) {
        finder_.Damaged(next);
        damaged_ = true;
        return false;
    }
    if (const int seekError = os::Seek(archive, part.dataOffset); seekError != 0) {
        fault_ = IoFault::Io(seekError);
        return false;
    }
    header_ = part.header;
    partFlags = part.header.flags;
    return true;
}

void SetWriter::Begin(int32_t room, size_t commentSize) {
    // Signed arithmetic: a room smaller than the header and comment gives a negative count instead
    // of a huge one.
    bytesLeft = room - static_cast<int32_t>(commentSize) - static_cast<int32_t>(kArchiveHeaderSize);
}

bool SetWriter::ChangeVolume(os::File& archive, EntryHeader* continuation,
                             uint32_t& headerPosition) {
    const std::string next = NextVolumePath(path_);
    const std::optional<int32_t> room = policy_.Room(next);
    if (!room) {
        brokeOff_ = true;
        return false;
    }
    // path_ and volumes_ move on only once the file exists, so after a failed Create, Path still
    // names the volume before.
    if ((fault_ = policy_.Create(archive, next))) return false;
    path_ = next;
    ++volumes_;
    fault_ = StartLaterVolume(archive, continuation, *room, headerPosition, bytesLeft);
    return !fault_;
}

IoFault StartLaterVolume(os::File& archive, EntryHeader* continuation, int32_t room,
                         uint32_t& headerPosition, int32_t& bytesLeft) {
    if (const IoFault fault = WriteAll(archive, EncodeArchiveHeader(ArchiveHeader{}))) return fault;
    // Set before the null test, so the caller gets the position even without a split entry.
    headerPosition = kArchiveHeaderSize;
    bytesLeft = room - static_cast<int32_t>(kArchiveHeaderSize);
    if (continuation == nullptr) return {};
    // Changes the caller's header too, not just the bytes written.
    continuation->pathLength = 0;
    continuation->commentLength = 0;
    if (const IoFault fault = WriteAll(archive, EncodeEntryHeader(*continuation))) return fault;
    bytesLeft -= static_cast<int32_t>(kEntryHeaderSize);
    return {};
}

}  // namespace zeb
