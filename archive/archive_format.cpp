// archive_format.cpp — encoding, names, keys and the entry walker of the archive container.
#include "archive/archive_format.h"

#include <algorithm>

#include "os/dos.h"
#include "os/files.h"

namespace zeb {

// Converts archive and entry headers to and from their little-endian bytes, derives the stored
// names, paths and password key, and steps through the entries of an open file. A walk begins with
// ArchiveWalker::Start, which reads the archive header and sets the position behind the archive
// comment. Next calls NextAny, which hands that position to ReadEntryAt; this reads the raw bytes
// and leaves the checks to ParseEntryAt. Only an accepted entry moves the position on, and the
// first other status is kept and repeated until Start is called again.
ArchiveHeaderBytes EncodeArchiveHeader(const ArchiveHeader& header) {
    ArchiveHeaderBytes out{};
    out[0] = header.signature[0];
    out[1] = header.signature[1];
    out[2] = header.version;
    out[3] = header.reserved;
    PutLe16(&out[4], header.fileCount);
    PutLe32(&out[6], header.byteTotal);
    PutLe16(&out[10], header.commentLength);
    return out;
}

// Copies the fields without judging them: a wrong signature or version decodes like a good one,
// and HasArchiveSignature is the separate test.
ArchiveHeader DecodeArchiveHeader(std::span<const uint8_t, kArchiveHeaderSize> in) {
    ArchiveHeader h;
    h.signature = {in[0], in[1]};
    h.version = in[2];
    h.reserved = in[3];
    h.fileCount = GetLe16(&in[4]);
    h.byteTotal = GetLe32(&in[6]);
    h.commentLength = GetLe16(&in[10]);
    return h;
}

bool HasArchiveSignature(const ArchiveHeader& header) {
    return header.signature[0] == kSignature0 && header.signature[1] == kSignature1;
}

// Each nibble is reduced modulo 10 so that it prints as one digit: 0x23 gives "2.3", while a low
// nibble of 10 would print as 0.
std::string FormatVersionText(uint8_t version) {
    std::string text;
    text += static_cast<char>('0' + (version >> 4) % 10);
    text += '.';
    text += static_cast<char>('0' + (version & 15) % 10);
    return text;
}

EntryHeaderBytes EncodeEntryHeader(const EntryHeader& header) {
    EntryHeaderBytes out{};
    // EntryHeader has no field for the magic, so it comes from the constant here and
    // DecodeEntryHeader drops it again after comparing.
    PutLe16(&out[0], kEntryMagic);
    PutLe32(&out[2], header.entryLength);
    PutLe32(&out[6], header.uncompressedSize);
    PutLe32(&out[10], header.timeStamp);
    out[14] = header.attributes;
    out[15] = header.flags;
    out[16] = header.reserved;
    std::copy(header.checkValue.begin(), header.checkValue.end(), &out[17]);
    for (size_t i = 0; i < 8; ++i) out[21 + i] = static_cast<uint8_t>(header.name[i]);
    for (size_t i = 0; i < 3; ++i) out[29 + i] = static_cast<uint8_t>(header.extension[i]);
    out[32] = header.pathLength;
    PutLe16(&out[33], header.commentLength);
    return out;
}

std::optional<EntryHeader> DecodeEntryHeader(std::span<const uint8_t, kEntryHeaderSize> in) {
    // Checked before any field is taken, so a caller never gets values from bytes that do not
    // begin an entry. The lengths are not checked here; that is the work of CompressedLength and
    // ParseEntryAt.
    if (GetLe16(&in[0]) != kEntryMagic) return std::nullopt;
    EntryHeader h;
    h.entryLength = GetLe32(&in[2]);
    h.uncompressedSize = GetLe32(&in[6]);
    h.timeStamp = GetLe32(&in[10]);
    h.attributes = in[14];
    h.flags = in[15];
    h.reserved = in[16];
    for (size_t i = 0; i < 4; ++i) h.checkValue[i] = in[17 + i];
    for (size_t i = 0; i < 8; ++i) h.name[i] = static_cast<char>(in[21 + i]);
    for (size_t i = 0; i < 3; ++i) h.extension[i] = static_cast<char>(in[29 + i]);
    h.pathLength = in[32];
    h.commentLength = GetLe16(&in[33]);
    return h;
}

namespace {

template <size_t N>
std::string UpToZero(const std::array<char, N>& field) {
    std::string text;
    // A name of exactly 8 characters, such as MAKEFILE, has no zero byte in its field, so the loop
    // must also end at the array's size.
    for (char c : field) {
        if (c == '\0') break;
        text += c;
    }
    return text;
}

template <size_t N>
void FillZeroPadded(std::array<char, N>& field, std::string_view text) {
    // Clearing first removes the tail of a longer earlier text; writing "A" over "README" would
    // otherwise leave "AEADME".
    field.fill('\0');
    for (size_t i = 0; i < N && i < text.size(); ++i) field[i] = text[i];
}

}  // namespace

std::string EntryNamePart(const EntryHeader& header) { return UpToZero(header.name); }
std::string EntryExtensionPart(const EntryHeader& header) { return UpToZero(header.extension); }

std::string EntryDisplayName(const EntryHeader& header) {
    std::string text = EntryNamePart(header);
    const std::string extension = EntryExtensionPart(header);
    if (!extension.empty()) text += "." + extension;
    return text;
}

void SetEntryName(EntryHeader& header, std::string_view name, std::string_view extension) {
    // Takes off one dot, so ".HTML" and "HTML" both end up as "HTM" in the three-byte field.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    FillZeroPadded(header.name, name);
    FillZeroPadded(header.extension, extension);
}

std::string StoredPathOf(std::string_view directory) {
    // The drive goes first because the loop below looks at the front character: in "C:\WORK\" the
    // backslash is reached only once "C:" is gone.
    if (directory.size() >= 2 && directory[1] == ':') directory.remove_prefix(2);
    while (!directory.empty() && (directory.front() == '\\' || directory.front() == '.'))
        directory.remove_prefix(1);
    // The cut counts characters and ignores directory borders, so a long path can lose its closing
    // backslash: 70 letters and a backslash become 67 letters.
    return std::string(directory.substr(0, kMaxStoredPath));
}

StoredNames StoredNamesOf(std::string_view requestPath) {
    StoredNames names;
    // The colon counts as a separator too, so "C:A.TXT" splits into "C:" and "A.TXT". The
    // separator stays with the directory part, which is why a stored path normally ends in a
    // backslash.
    const size_t slash = requestPath.find_last_of("\\:");
    const std::string_view directory =
        slash == std::string_view::npos ? std::string_view{} : requestPath.substr(0, slash + 1);
    std::string_view file =
        slash == std::string_view::npos ? requestPath : requestPath.substr(slash + 1);
    names.path = StoredPathOf(directory);
    // Splits at the first dot, and the extension is the next three characters at most. Without a
    // dot the extension stays empty.
    const size_t dot = file.find('.');
    if (dot == std::string_view::npos) {
        names.name = std::string(file.substr(0, 8));
    } else {
        names.name = std::string(file.substr(0, std::min<size_t>(dot, 8)));
        names.extension = std::string(file.substr(dot + 1, 3));
    }
    return names;
}

// The sizes, time, flags and check value keep their zero defaults. With entryLength still 0,
// CompressedLength rejects the header, so the length has to be filled in before a reader accepts
// the entry.
EntryHeader ProvisionalEntryHeader(const StoredNames& names) {
    EntryHeader h;
    SetEntryName(h, names.name, names.extension);
    h.pathLength = static_cast<uint8_t>(std::min<size_t>(names.path.size(), kMaxStoredPath));
    h.commentLength = 0;
    return h;
}

PasswordKey FoldPasswordKey(std::string_view password) {
    PasswordKey key{};
    size_t counter = 0;
    for (char c : password) {
        key[counter] = static_cast<uint8_t>(key[counter] ^ static_cast<uint8_t>(c));
        // The mask keeps the index in 0 to 3, so the fifth character is XOR-ed into byte 0 again:
        // "ABCDE" gives 'A' ^ 'E', 'B', 'C', 'D'.
        counter = (counter + 1) & 3;
    }
    return key;
}

// XOR undoes itself, so the same call both applies a key to a value and takes it off again.
CheckValue XorKey(const CheckValue& value, const PasswordKey& key) {
    CheckValue out{};
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value[i] ^ key[i]);
    return out;
}

CheckValue ExpectedCheckValue(const EntryHeader& header, const PasswordKey& key,
                              bool passwordGiven) {
    if ((header.flags & EntryFlags::kPassword) != 0 && passwordGiven)
        return XorKey(header.checkValue, key);
    return header.checkValue;
}

bool FileCountAgrees(const ArchiveHeader& header, uint64_t filesFound) {
    // The found count is reduced to 16 bits like the stored one: 70000 files compare as 4464.
    return (filesFound & 0xFFFF) == header.fileCount;
}

bool ByteTotalAgrees(const ArchiveHeader& header, uint64_t bytesFound) {
    constexpr uint32_t kRequestCap = 999999999, kCommandLineCap = 0x7FFFFFFF;
    // A total equal to a cap cannot tell how far the real size went beyond it, so a larger sum is
    // accepted and a smaller one is not.
    if (header.byteTotal == kRequestCap || header.byteTotal == kCommandLineCap)
        return bytesFound >= header.byteTotal;
    return bytesFound == header.byteTotal;
}

std::optional<uint32_t> CompressedLength(const EntryHeader& header) {
    if (header.pathLength > kMaxStoredPath) return std::nullopt;
    const uint64_t fixed = uint64_t{kEntryHeaderSize} + header.pathLength + header.commentLength;
    // Must come before the subtraction, which would wrap to a huge length. With a path and a
    // comment of 5 bytes each the fixed part is 45: an entry length of 45 gives 0 data bytes, 44
    // gives none.
    if (header.entryLength < fixed) return std::nullopt;
    return static_cast<uint32_t>(header.entryLength - fixed);
}

int ReadBytesAt(os::File& file, uint32_t offset, uint32_t length, std::string& text) {
    text.assign(length, '\0');
    // Returns before the seek, so a request for zero bytes leaves the file position alone and
    // gives an empty text.
    if (length == 0) return 0;
    if (const int e = os::Seek(file, offset); e != 0) return e;
    const os::IoResult r =
        os::Read(file, std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()));
    if (r.error != 0) return r.error;
    if (r.count != length) {
        // After a short read the text keeps just the bytes that arrived, and the error code tells
        // the caller they are too few.
        text.resize(r.count);
        return os::kDiskReadError;
    }
    return 0;
}

WalkStatus ReadEntryAt(os::File& file, uint32_t offset, uint32_t fileSize, ArchiveEntry& out,
                       int& error) {
    error = 0;
    // Added in 64 bits: offset 0xFFFFFFF0 plus 35 would wrap to 19 in 32 bits and pass. The check
    // also keeps fileSize - offset below from going negative.
    if (uint64_t{offset} + kEntryHeaderSize > fileSize) return WalkStatus::Damaged;
    // The header and the stored path in one read: the path is at most 255 bytes.
    const uint32_t length =
        static_cast<uint32_t>(std::min<uint64_t>(kEntryHeaderSize + 255, fileSize - offset));
    std::string raw;
    error = ReadBytesAt(file, offset, length, raw);
    if (error == os::kDiskReadError) {  // the file shrank under us: same as a short file
        error = 0;
        return WalkStatus::Damaged;
    }
    if (error != 0) return WalkStatus::IoError;
    return ParseEntryAt(raw, offset, fileSize, out);
}

// The checks build on each other: magic, then the lengths against one another, then the entry
// against the file size. The fields of out are set before the last check, so use them only when
// the result is Entry.
WalkStatus ParseEntryAt(std::string_view raw, uint32_t offset, uint32_t fileSize,
                        ArchiveEntry& out) {
    if (uint64_t{offset} + kEntryHeaderSize > fileSize || raw.size() < kEntryHeaderSize)
        return WalkStatus::Damaged;
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
    const std::optional<EntryHeader> header =
        DecodeEntryHeader(std::span<const uint8_t, kEntryHeaderSize>(bytes, kEntryHeaderSize));
    if (!header) return WalkStatus::Damaged;
    const std::optional<uint32_t> dataLength = CompressedLength(*header);
    if (!dataLength) return WalkStatus::Damaged;
    if (uint64_t{offset} + header->entryLength > fileSize) return WalkStatus::Damaged;
    out.offset = offset;
    out.header = *header;
    // These 32-bit sums cannot wrap, because path, comment and data lie inside an entry already
    // known to end within fileSize.
    out.commentOffset = offset + kEntryHeaderSize + header->pathLength;
    out.dataOffset = out.commentOffset + header->commentLength;
    out.dataLength = *dataLength;
    // ReadEntryAt supplies enough bytes for the longest accepted path; this guards against a raw
    // piece that stops short of it.
    if (kEntryHeaderSize + size_t{header->pathLength} > raw.size()) return WalkStatus::Damaged;
    out.path = std::string(raw.substr(kEntryHeaderSize, header->pathLength));
    return WalkStatus::Entry;
}

HeaderStatus ReadArchiveHeaderAt(os::File& file, uint32_t base, uint32_t fileSize,
                                 ArchiveHeader& out, int& error) {
    error = 0;
    if (uint64_t{base} + kArchiveHeaderSize > fileSize) return HeaderStatus::TooShort;
    std::string raw;
    error = ReadBytesAt(file, base, kArchiveHeaderSize, raw);
    if (error == os::kDiskReadError) {
        error = 0;
        return HeaderStatus::TooShort;
    }
    if (error != 0) return HeaderStatus::IoError;
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
    out = DecodeArchiveHeader(
        std::span<const uint8_t, kArchiveHeaderSize>(bytes, kArchiveHeaderSize));
    // The header is already in out at this point, so a caller that gets CommentPastEnd can still
    // look at its fields.
    if (uint64_t{base} + kArchiveHeaderSize + out.commentLength > fileSize)
        return HeaderStatus::CommentPastEnd;
    return HeaderStatus::Ok;
}

HeaderStatus ArchiveWalker::Start(os::File& file, uint32_t base) {
    // The walker keeps a plain pointer and does not own the file, which must outlive the walk.
    // Entries are read by absolute offset, so callers may seek and read in the same file between
    // steps.
    file_ = &file;
    stopped_ = false;
    stopStatus_ = WalkStatus::End;
    error_ = os::Size(file, fileSize_);
    if (error_ != 0) {
        stopped_ = true;
        stopStatus_ = WalkStatus::IoError;
        return HeaderStatus::IoError;
    }
    const HeaderStatus status = ReadArchiveHeaderAt(file, base, fileSize_, header_, error_);
    commentOffset_ = base + kArchiveHeaderSize;
    position_ = commentOffset_ + header_.commentLength;
    // A failed start also stops the walk, so a caller that goes on to Next gets the failure
    // instead of entries read from a meaningless position.
    if (status != HeaderStatus::Ok) {
        stopped_ = true;
        stopStatus_ = status == HeaderStatus::IoError ? WalkStatus::IoError : WalkStatus::Damaged;
    }
    return status;
}

WalkStatus ArchiveWalker::NextAny(ArchiveEntry& out) {
    if (file_ == nullptr) return WalkStatus::End;
    if (stopped_) return stopStatus_;
    // Only an exact hit is a clean end. With even one byte left over, ReadEntryAt finds no room
    // for a header and reports damage.
    if (position_ == fileSize_) {
        stopped_ = true;
        stopStatus_ = WalkStatus::End;
        return WalkStatus::End;
    }
    const WalkStatus status = ReadEntryAt(*file_, position_, fileSize_, out, error_);
    if (status != WalkStatus::Entry) {
        stopped_ = true;
        stopStatus_ = status;
        return status;
    }
    position_ = out.End();  // entry length >= 35, so this always moves forward
    return status;
}

WalkStatus ArchiveWalker::Next(ArchiveEntry& out) {
    for (;;) {
        const WalkStatus status = NextAny(out);
        // Marked entries were checked and stepped over by NextAny like the rest, so damage in one
        // of them still ends the walk.
        if (status != WalkStatus::Entry || !IsPassedOver(out.header)) return status;
    }
}

}  // namespace zeb
