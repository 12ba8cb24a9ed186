// archive_format.h — the archive container: headers, names, stored paths, keys, the entry walker.
//
// Layout: ArchiveHeader (12 bytes), archive comment, then entries up to the end of the file.
// Each entry: EntryHeader (35 bytes), stored path, entry comment, compressed data. All numbers
// little-endian. Layouts are offsets plus helpers, never packed structs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zeb::os {
class File;
}

namespace zeb {

inline constexpr uint32_t kArchiveHeaderSize = 12;
inline constexpr uint32_t kEntryHeaderSize = 35;
inline constexpr uint8_t kSignature0 = 0xAD, kSignature1 = 0x36;
inline constexpr uint8_t kFormatVersion = 0x22;  // high nibble major, low nibble minor
inline constexpr uint16_t kEntryMagic = 0x1C94;  // bytes 0x94, 0x1C
inline constexpr uint32_t kMaxStoredPath = 67;
inline constexpr uint32_t kMaxArchiveComment = 8192;  // a longer comment file is cut
inline constexpr uint8_t kPassedOverBit = 0x80;       // in EntryHeader::reserved

// Little-endian helpers on a byte buffer; the caller guarantees offset + width <= size.
inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct ArchiveHeader {  // 12 bytes in the file
    std::array<uint8_t, 2> signature{kSignature0, kSignature1};
    uint8_t version = kFormatVersion;
    uint8_t reserved = 0;
    uint16_t fileCount = 0;  // self-extracting archive or whole multiple-volume set, else 0
    uint32_t byteTotal = 0;  // uncompressed size of those files, else 0
    uint16_t commentLength = 0;
    bool operator==(const ArchiveHeader&) const = default;
};
using ArchiveHeaderBytes = std::array<uint8_t, kArchiveHeaderSize>;
ArchiveHeaderBytes EncodeArchiveHeader(const ArchiveHeader& header);
ArchiveHeader DecodeArchiveHeader(std::span<const uint8_t, kArchiveHeaderSize> in);
bool HasArchiveSignature(const ArchiveHeader& header);
// "2.2" for version 0x22: major digit, dot, minor digit.
std::string FormatVersionText(uint8_t version);

// Bits of EntryHeader::flags.
struct EntryFlags {
    static constexpr uint8_t kContinuesOnNext = 0x01;    // part goes on on the next volume
    static constexpr uint8_t kContinuesPrevious = 0x02;  // part continues the previous volume
    static constexpr uint8_t kPassword = 0x04;           // check value XOR-ed with the key
    static constexpr uint8_t kFixedTables = 0x08;        // Super Fast data
};

using CheckValue = std::array<uint8_t, 4>;
using PasswordKey = std::array<uint8_t, 4>;

struct EntryHeader {  // 35 bytes in the file, magic at offset 0
    uint32_t entryLength = 0, uncompressedSize = 0, timeStamp = 0;
    uint8_t attributes = 0, flags = 0, reserved = 0;  // reserved bit 7: readers skip the entry
    CheckValue checkValue{};
    std::array<char, 8> name{};  // zero-padded, no dot
    std::array<char, 3> extension{};
    uint8_t pathLength = 0;  // at most 67
    uint16_t commentLength = 0;
    bool operator==(const EntryHeader&) const = default;
};
using EntryHeaderBytes = std::array<uint8_t, kEntryHeaderSize>;
EntryHeaderBytes EncodeEntryHeader(const EntryHeader& header);  // writes the magic
// None: bad magic.
std::optional<EntryHeader> DecodeEntryHeader(std::span<const uint8_t, kEntryHeaderSize> in);

inline bool IsPassedOver(const EntryHeader& h) { return (h.reserved & kPassedOverBit) != 0; }

// Name up to the first zero byte (at most 8), a dot and the extension when it is not empty.
std::string EntryDisplayName(const EntryHeader& header);
std::string EntryNamePart(const EntryHeader& header);       // without the extension
std::string EntryExtensionPart(const EntryHeader& header);  // without the dot
// Fills name (cut to 8) and extension (without dot, cut to 3), zero-padded.
void SetEntryName(EntryHeader& header, std::string_view name, std::string_view extension);

// The parts of a request path that an entry stores: "SUB\DEEP\FILE.TXT" gives path "SUB\DEEP\",
// name "FILE", extension "TXT". The path loses a leading drive and colon, then every leading
// backslash and dot one at a time, and is cut to 67 characters.
struct StoredNames {
    std::string path, name, extension;
};
StoredNames StoredNamesOf(std::string_view requestPath);
std::string StoredPathOf(std::string_view directory);  // the path rule alone

// Fixed header fields of the entry written first (magic, names, path and comment lengths).
EntryHeader ProvisionalEntryHeader(const StoredNames& names);

// The password key: characters XOR-ed cyclically into four bytes (1, 5, 9 into byte 0 ...).
PasswordKey FoldPasswordKey(std::string_view password);
CheckValue XorKey(const CheckValue& value, const PasswordKey& key);
// The value a computed check value must equal: the stored one, XOR-ed with the key when the
// entry has the password flag and a password was given.
CheckValue ExpectedCheckValue(const EntryHeader& header, const PasswordKey& key,
                              bool passwordGiven);

// The file count and byte total of a self-extracting archive or of a volume set's first volume
// against the files found: the count is held in 16 bits, and a byte total that its writer
// capped (999999999 from the shell's request, 0x7FFFFFFF from the command line) is only a floor.
bool FileCountAgrees(const ArchiveHeader& header, uint64_t filesFound);
bool ByteTotalAgrees(const ArchiveHeader& header, uint64_t bytesFound);

// Entry length, path length and comment length agree: the data length, or none when the entry
// length is below 35 + path + comment or the path is longer than 67 (damage).
std::optional<uint32_t> CompressedLength(const EntryHeader& header);

// One entry found in a file.
struct ArchiveEntry {
    uint32_t offset = 0;  // of the entry header in the file
    EntryHeader header;
    std::string path;            // stored path (pathLength bytes)
    uint32_t commentOffset = 0;  // file offset of the entry comment
    uint32_t dataOffset = 0;     // file offset of the compressed data
    uint32_t dataLength = 0;
    uint32_t End() const { return offset + header.entryLength; }
};

enum class WalkStatus {
    Entry,    // an entry was read
    End,      // the end of the file was reached exactly at an entry boundary
    Damaged,  // bad magic, inconsistent lengths, an entry reaching past the end, short header
    IoError,  // a read or seek failed; the DOS error is in error
};

// Reads and checks the entry header at an offset; fileSize bounds it. Leaves the file
// positioned after the stored path.
WalkStatus ReadEntryAt(os::File& file, uint32_t offset, uint32_t fileSize, ArchiveEntry& out,
                       int& error);
// The same check of bytes already read: raw holds the file from offset on, at least the
// header and 255 bytes or up to fileSize.
WalkStatus ParseEntryAt(std::string_view raw, uint32_t offset, uint32_t fileSize,
                        ArchiveEntry& out);

// Reads the archive header at base (0, or the stub's length for a self-extracting file).
enum class HeaderStatus { Ok, TooShort, CommentPastEnd, IoError };
HeaderStatus ReadArchiveHeaderAt(os::File& file, uint32_t base, uint32_t fileSize,
                                 ArchiveHeader& out, int& error);

// Walks the entries of an archive from the first to the end of the file. Every step moves
// forward by at least 35 bytes or stops, so a damaged file never loops and never reads past its
// end.
class ArchiveWalker {
  public:
    // Reads the archive header at base and positions at the first entry.
    HeaderStatus Start(os::File& file, uint32_t base = 0);
    // The next entry that is not passed over (bit 7 of the reserved byte).
    WalkStatus Next(ArchiveEntry& out);
    // The next entry, passed-over ones included.
    WalkStatus NextAny(ArchiveEntry& out);

    const ArchiveHeader& Header() const { return header_; }
    uint32_t FileSize() const { return fileSize_; }
    uint32_t Position() const { return position_; }  // offset of the next entry
    uint32_t CommentOffset() const { return commentOffset_; }
    int Error() const { return error_; }

  private:
    os::File* file_ = nullptr;
    ArchiveHeader header_;
    uint32_t fileSize_ = 0, position_ = 0, commentOffset_ = 0;
    int error_ = 0;
    bool stopped_ = false;
    WalkStatus stopStatus_ = WalkStatus::End;  // what every call returns once stopped
};

// Reads length bytes at an offset into text (the archive or an entry comment). DOS error or 0;
// kDiskReadError when the file ends early.
int ReadBytesAt(os::File& file, uint32_t offset, uint32_t length, std::string& text);

}  // namespace zeb
