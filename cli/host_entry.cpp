// host_entry.cpp — the host table: its records, check value and limits, and the passed-over
// entry that carries it.
#include "cli/host_entry.h"

#include <algorithm>
#include <array>

#include "cli/cli_texts.h"
#include "codec/pack.h"
#include "codec/stream_format.h"
#include "codec/unpack.h"
#include "os/files.h"
#include "os/host_meta.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

// Carries host file records through an archive and back. HostTableWriter gathers records and
// Finish seals them with a count and a CRC; HostEntryBytes packs that table into an entry with the
// passed-over bit set. On the way back IsHostEntry recognises the entry, ReadHostEntry unpacks it,
// and ReadHostTable runs HostTableReader over the bytes, Open first and then Next until End or
// Broken. RecordProblem judges each record by itself, while ReadHostTable judges records against
// the archive's entries and each other. LinkStaysInside is a separate test of link targets,
// working on path text alone.
constexpr std::array<uint8_t, 4> kMagic = {'Z', 'E', 'B', 'H'};
constexpr uint32_t kCheckSize = 4;
constexpr uint32_t kMaxNanoseconds = 999'999'999;
constexpr size_t kMaxDosName = 12;
// Packed data a little larger than the table it holds (stored blocks) is still sound.
constexpr size_t kMaxPackedHostTable = kMaxHostTable + kMaxHostTable / 16 + 64;

// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320), as zip and gzip compute it.
uint32_t Crc32(std::span<const uint8_t> bytes) {
    // Built once, on the first call, and shared by later ones.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Eight steps, one per bit, low bit first. For i = 128 seven plain shifts bring c to
            // 1, and the eighth yields 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes change the result; with the final inversion,
    // empty input gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// The low byte goes first whatever the machine's own byte order, matching GetLe16 and GetLe32 on
// the reading side. Put32 of 0x01020304 appends 04 03 02 01.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Reads fields from a bounded span; every read checks what is left.
class Fields {
  public:
    // Keeps a view and no copy, so the bytes must outlive the object. A getter that returns false
    // has moved neither the position nor its output, which lets callers chain getters with || and
    // stop at the first short field.
    explicit Fields(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Get8(uint8_t& v) {
        if (Left() < 1) return false;
        v = bytes_[at_++];
        return true;
    }
    bool Get16(uint16_t& v) {
        if (Left() < 2) return false;
        v = GetLe16(bytes_.data() + at_);
        at_ += 2;
        return true;
    }
    bool Get32(uint32_t& v) {
        if (Left() < 4) return false;
        v = GetLe32(bytes_.data() + at_);
        at_ += 4;
        return true;
    }
    bool Get64(int64_t& v) {
        if (Left() < 8) return false;
        const uint64_t low = GetLe32(bytes_.data() + at_);
        const uint64_t high = GetLe32(bytes_.data() + at_ + 4);
        // Put64 receives the seconds cast to unsigned; casting back restores times before the
        // epoch. A value of -1 is stored as eight FF bytes and read as -1 again.
        v = static_cast<int64_t>(low | (high << 32));
        at_ += 8;
        return true;
    }
    bool GetText(size_t length, std::string& text) {
        if (Left() < length) return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += length;
        return true;
    }
    // at_ advances only after a length check, so it stays within the size and the subtraction
    // cannot wrap.
    size_t Left() const { return bytes_.size() - at_; }

  private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// Decodes each sequence in full instead of only matching byte patterns, because overlong forms,
// surrogates and codes past 0x10FFFF have well-formed lead and continuation bytes. Empty text is
// valid.
bool ValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            code = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            code = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            code = b & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the last continuation byte, so it must lie inside the text. A
        // lone C3 at the end has extra = 1 and fails here before anything past the end is read.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        // The least code that needs each length, indexed by extra. C0 AF decodes to 0x2F, below
        // 0x80, and is refused as overlong; ED A0 80 gives 0xD800, a surrogate; a lead byte of F5
        // already exceeds 0x10FFFF.
        constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Keeps empty parts, which callers rely on to notice doubled or trailing separators: "a//b" gives
// "a", "" and "b", and empty text gives one empty part. The parts are views into text and must not
// outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return parts;
}

// Control bytes become '?', so a newline or escape sequence in a path does not reach the message;
// bytes from 0x80 up stay, which keeps UTF-8 names readable.
std::string Shown(const HostRecord& record) {
    std::string shown;
    for (const char c : record.hostPath) {
        const auto b = static_cast<uint8_t>(c);
        shown += b < 0x20 || b == 0x7F ? '?' : c;
    }
    return Format(kQuoted, {shown});
}

std::string KindText(HostKind kind) {
    return std::string(kind == HostKind::File     ? kKindFile
                       : kind == HostKind::Folder ? kKindFolder
                                                  : kKindLink);
}

}  // namespace

// The key that ties a record to its archive entry, "DOCS\|README.TXT" for example. The set given
// to ReadHostTable must be built in the same form, or its file records will match no entry. DOS
// names cannot contain '|', so the two halves stay apart.
std::string HostKey(std::string_view storedPath, std::string_view dosName) {
    std::string key(storedPath);
    key += '|';
    key += dosName;
    return key;
}

HostTableWriter::HostTableWriter() {
    bytes_.assign(kMagic.begin(), kMagic.end());
    Put8(bytes_, kHostTableMajor);
    Put8(bytes_, kHostTableMinor);
    // Tells the reader where the first record starts; Open takes its starting position from this
    // field.
    Put16(bytes_, static_cast<uint16_t>(kHostPreambleSize));
    Put32(bytes_, 0);  // the count, filled in by Finish
}

// Appends one record without judging it. The entry path and name get one-byte lengths, the host
// path and link target two-byte ones, so the caller must pass texts that fit; a narrowed length
// would no longer match the text written after it.
void HostTableWriter::Add(const HostRecord& r) {
    // The length leaves out the kind byte and itself. The fixed part covers the fields below other
    // than the texts: 1 + 1 + 2 + 2 + 8 + 4 + 2 = 20 bytes. A record with name "A.TXT", host path
    // "a.txt" and nothing else therefore has a body of 30.
    const size_t body = kHostFixedBodySize + r.storedPath.size() + r.dosName.size() +
                        r.hostPath.size() + r.target.size();
    Put8(bytes_, static_cast<uint8_t>(r.kind));
    Put32(bytes_, static_cast<uint32_t>(body));
    Put8(bytes_, static_cast<uint8_t>(r.storedPath.size()));
    PutText(bytes_, r.storedPath);
    Put8(bytes_, static_cast<uint8_t>(r.dosName.size()));
    PutText(bytes_, r.dosName);
    Put16(bytes_, static_cast<uint16_t>(r.hostPath.size()));
    PutText(bytes_, r.hostPath);
    Put16(bytes_, r.mode);
    Put64(bytes_, static_cast<uint64_t>(r.seconds));
    Put32(bytes_, r.nanoseconds);
    Put16(bytes_, static_cast<uint16_t>(r.target.size()));
    PutText(bytes_, r.target);
    ++count_;
}

// Works on a copy, so the writer keeps its zero count and can take more records and be finished
// again.
std::vector<uint8_t> HostTableWriter::Finish() {
    std::vector<uint8_t> table = bytes_;
    // The count must be in place before the CRC is taken, since the CRC covers it.
    PutLe32(table.data() + 8, count_);
    // The CRC is computed before Put32 appends, so it covers everything except itself.
    Put32(table, Crc32(table));
    return table;
}

// Checks the frame of the table and sets the reader to its first record. Next may be called only
// after this returned true. The reader keeps a view, so the table must stay alive while records
// are read.
bool HostTableReader::Open(std::span<const uint8_t> table, std::string& problem) {
    if (table.size() > kMaxHostTable) {
        problem = Format(kHostTableTooLarge, {kMaxHostTable >> 20});
        return false;
    }
    // Comes before the reads at fixed offsets and at the tail, which need at least this many
    // bytes.
    if (table.size() < kHostPreambleSize + kCheckSize) {
        problem = kHostTableCut;
        return false;
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), table.begin())) {
        problem = kHostTableNoMark;
        return false;
    }
    // Tested ahead of the CRC, so a table of another major version is reported as such and not as
    // corrupt. The minor version only appears in the message.
    if (table[4] != kHostTableMajor) {
        problem = Format(kHostTableVersion, {table[4], table[5], kHostTableMajor});
        return false;
    }
    const uint32_t stored = GetLe32(table.data() + table.size() - kCheckSize);
    if (Crc32(table.first(table.size() - kCheckSize)) != stored) {
        problem = kHostTableBadCheck;
        return false;
    }
    const uint16_t preamble = GetLe16(table.data() + 6);
    count_ = GetLe32(table.data() + 8);
    end_ = table.size() - kCheckSize;
    // A preamble longer than the known one is accepted and its extra bytes are skipped, which
    // leaves room for added fields; a shorter one would overlap fields already read.
    if (preamble < kHostPreambleSize || preamble > end_) {
        problem = kHostTableBadPreamble;
        return false;
    }
    // Each record takes at least its head, so a count that cannot fit is refused up front. With
    // the five-byte heads that Add writes and 50 bytes between preamble and CRC, 11 records are
    // too many. The product is 64-bit so that a large count does not wrap.
    if (count_ > kMaxHostRecords || uint64_t{count_} * kHostRecordHeadSize > end_ - preamble) {
        problem = kHostTableOvercounts;
        return false;
    }
    table_ = table;
    position_ = preamble;
    read_ = 0;
    return true;
}

HostTableReader::Step HostTableReader::Next(HostRecord& out, std::string& problem) {
    for (;;) {
        // The count and the bytes must run out together: bytes left over after the last record
        // make the table Broken.
        if (read_ == count_) {
            if (position_ != end_) {
                problem = kHostTableTrailingBytes;
                return Step::Broken;
            }
            return Step::End;
        }
        Fields head(table_.subspan(position_, end_ - position_));
        uint8_t kind = 0;
        uint32_t length = 0;
        if (!head.Get8(kind) || !head.Get32(length) || length > head.Left()) {
            // This record is not counted yet, hence the + 1; the message further down comes after
            // the increment and uses read_ as it is.
            problem = Format(kRecordCut, {read_ + 1});
            return Step::Broken;
        }
        const size_t bodyStart = position_ + kHostRecordHeadSize;
        // Moves on by the stated length before the body is parsed, so skipped kinds and surplus
        // body bytes both leave the position at the next head. Skipped kinds still count towards
        // count_.
        position_ = bodyStart + length;
        ++read_;
        // Kinds of a later minor version are passed over by their length.
        if (kind < static_cast<uint8_t>(HostKind::File) ||
            kind > static_cast<uint8_t>(HostKind::Link))
            continue;
        Fields body(table_.subspan(bodyStart, length));
        // Filled separately from out, which stays unchanged when the body turns out to be cut.
        HostRecord r;
        r.kind = static_cast<HostKind>(kind);
        uint8_t pathLength = 0, nameLength = 0;
        uint16_t hostLength = 0, targetLength = 0;
        // Bytes after the known fields belong to a later minor version and are ignored.
        if (!body.Get8(pathLength) || !body.GetText(pathLength, r.storedPath) ||
            !body.Get8(nameLength) || !body.GetText(nameLength, r.dosName) ||
            !body.Get16(hostLength) || !body.GetText(hostLength, r.hostPath) ||
            !body.Get16(r.mode) || !body.Get64(r.seconds) || !body.Get32(r.nanoseconds) ||
            !body.Get16(targetLength) || !body.GetText(targetLength, r.target)) {
            problem = Format(kRecordCut, {read_});
            return Step::Broken;
        }
        out = std::move(r);
        return Step::Record;
    }
}

// Returns the first problem found, or an empty string for a sound record. The order matters: the
// empty test guards front(), and later steps rely on the host path having no empty parts.
std::string RecordProblem(const HostRecord& r) {
    if (r.hostPath.empty()) return std::string(kEmptyHostPath);
    if (r.hostPath.size() > kMaxHostPath) return std::string(kHostPathTooLong);
    if (r.hostPath.find('\0') != std::string::npos) return std::string(kNulInHostPath);
    if (r.hostPath.front() == '/') return std::string(kAbsoluteHostPath);
    if (!ValidUtf8(r.hostPath)) return std::string(kHostPathNotUtf8);
    const std::vector<std::string_view> parts = Split(r.hostPath, '/');
    for (const std::string_view part : parts) {
        // Catches doubled and trailing slashes; "docs/" splits into "docs" and "".
        if (part.empty()) return std::string(kEmptyHostPart);
        if (part == "." || part == "..") return Format(kDotHostPart, {part});
        if (part.size() > kMaxHostComponent) return std::string(kHostNameTooLong);
    }
    if (r.mode > kMaxHostMode) return std::string(kModeTooLarge);
    if (r.nanoseconds > kMaxNanoseconds) return std::string(kTooManyNanoseconds);
    if (r.kind == HostKind::Link) {
        if (r.target.empty()) return std::string(kLinkWithoutTarget);
        if (r.target.size() > kMaxHostPath) return std::string(kLinkTargetTooLong);
        if (r.target.find('\0') != std::string::npos) return std::string(kNulInLinkTarget);
    } else if (!r.target.empty()) {
        return Format(kLinkTargetOn, {KindText(r.kind)});
    }
    if (r.kind != HostKind::File) {
        // Only files stand for an archive entry, so a folder or link that carries an entry key is
        // refused.
        if (!r.storedPath.empty() || !r.dosName.empty())
            return Format(kEntryKeyOn, {KindText(r.kind)});
        return {};
    }
    if (r.dosName.empty() || r.dosName.size() > kMaxDosName) return std::string(kNoValidEntryName);
    if (r.storedPath.size() > kMaxStoredPath) return std::string(kStoredPathTooLong);
    if (!r.storedPath.empty() && r.storedPath.back() != '\\')
        return std::string(kStoredPathUnclosed);
    std::vector<std::string_view> dosParts;
    // The closing backslash is cut off first, or Split would add an empty last part; an empty
    // stored path is not split at all, for the same reason. "DOCS\" with README.TXT gives two
    // parts, which pairs with "Docs/readme.txt".
    if (!r.storedPath.empty())
        dosParts = Split(std::string_view(r.storedPath).substr(0, r.storedPath.size() - 1), '\\');
    dosParts.push_back(r.dosName);
    if (dosParts.size() != parts.size()) return std::string(kHostPathDisagrees);
    // The folders of the record checked last, found to agree, are not checked again: the
    // records of one folder follow each other.
    thread_local std::string agreedStored, agreedFolders;
    // Keeps its trailing slash; for a file at the top it is empty, like its stored path.
    const std::string_view folders =
        std::string_view(r.hostPath).substr(0, r.hostPath.size() - parts.back().size());
    // Both sides must equal the remembered pair, since the same DOS folder can stand for different
    // host folders. Then only the last part, the file name, is left to compare.
    const size_t first =
        r.storedPath == agreedStored && folders == agreedFolders ? parts.size() - 1 : 0;
    for (size_t i = first; i < parts.size(); ++i) {
        if (!os::CouldBeDosViewOf(parts[i], dosParts[i])) return std::string(kHostNameDisagrees);
    }
    // Reached only when every compared part agreed, so a refused record never replaces the
    // remembered pair.
    agreedStored = r.storedPath;
    agreedFolders = folders;
    return {};
}

// The pointer leads into the view's own map and is valid only while the view keeps that record;
// null means the entry has no accepted record.
const HostRecord* HostView::FileOf(std::string_view storedPath, std::string_view dosName) const {
    const auto record = files.find(HostKey(storedPath, dosName));
    return record == files.end() ? nullptr : &record->second;
}

// Builds the view in two stages: records are read and files matched to entries, then repeated host
// paths are removed. A problem in one record drops that record and adds a message; a failure in
// the table's structure drops everything read so far.
HostView ReadHostTable(std::span<const uint8_t> table,
                       const std::unordered_set<std::string>& entryKeys) {
    HostView view;
    HostTableReader reader;
    std::string problem;
    if (!reader.Open(table, problem)) {
        view.problems.push_back(problem);
        return view;
    }
    view.found = true;
    std::unordered_set<std::string> twice, hostPaths;
    std::vector<HostRecord> others;
    // May be moved from in the loop, because Next assigns a whole new record before it is used
    // again.
    HostRecord r;
    for (;;) {
        const HostTableReader::Step step = reader.Next(r, problem);
        if (step == HostTableReader::Step::End) break;
        if (step == HostTableReader::Step::Broken) {  // the whole table is refused
            // Also clears found and the messages gathered so far, so the structural problem is the
            // only one reported.
            view = HostView();
            view.problems.push_back(problem);
            return view;
        }
        if (const std::string why = RecordProblem(r); !why.empty()) {
            view.problems.push_back(Format(kHostRecordRefused, {KindText(r.kind), Shown(r), why}));
            continue;
        }
        if (r.kind != HostKind::File) {
            // Held back until the files are settled, so a file has first claim on a host path
            // whatever the order in the table.
            others.push_back(std::move(r));
            continue;
        }
        std::string key = HostKey(r.storedPath, r.dosName);
        if (entryKeys.count(key) == 0) {
            view.problems.push_back(
                Format(kHostRecordRefused, {kKindFile, Shown(r), kNamesNoEntry}));
        } else if (twice.count(key) != 0 || view.files.count(key) != 0) {
            // Neither claimant of an entry is kept, as nothing tells which one is right. The
            // second record with a key removes the first and is refused itself; a third finds the
            // key in twice alone and is refused as well.
            if (const auto first = view.files.find(key); first != view.files.end()) {
                view.problems.push_back(Format(
                    kHostRecordRefused, {kKindFile, Shown(first->second), kEntryNamedTwice}));
                view.files.erase(first);
            }
            view.problems.push_back(
                Format(kHostRecordRefused, {kKindFile, Shown(r), kEntryNamedTwice}));
            twice.insert(std::move(key));
        } else {
            view.files.emplace(std::move(key), std::move(r));
        }
    }
    // A host path stands for one thing only; what names it a second time is refused.
    for (auto it = view.files.begin(); it != view.files.end();) {
        // Paths are compared byte for byte, so names differing in case are different paths. Which
        // of two files keeps a shared path follows the iteration order of the map, not the order
        // in the table.
        if (!hostPaths.insert(it->second.hostPath).second) {
            view.problems.push_back(
                Format(kHostRecordRefused, {kKindFile, Shown(it->second), kHostPathTwice}));
            it = view.files.erase(it);
        } else {
            ++it;
        }
    }
    for (HostRecord& other : others) {
        // Here table order decides: the first folder or link to name a free path keeps it.
        if (!hostPaths.insert(other.hostPath).second) {
            view.problems.push_back(
                Format(kHostRecordRefused, {KindText(other.kind), Shown(other), kHostPathTwice}));
            continue;
        }
        (other.kind == HostKind::Folder ? view.folders : view.links).push_back(std::move(other));
    }
    return view;
}

// Packs the table like ordinary file data and puts a header in front. The name and the passed-over
// bit set here are what IsHostEntry looks for, so the two must change together.
std::vector<uint8_t> HostEntryBytes(CodecMemory& packing, std::span<const uint8_t> table) {
    const PackedEntry packed = PackData(packing, table);
    EntryHeader header;
    SetEntryName(header, kHostEntryName, kHostEntryExtension);
    header.reserved = kPassedOverBit;
    header.flags = packed.flags;
    header.uncompressedSize = static_cast<uint32_t>(table.size());
    // Counts the header as well as the packed blocks.
    header.entryLength = static_cast<uint32_t>(kEntryHeaderSize + packed.blocks.size());
    header.checkValue = packed.checkValue;
    const EntryHeaderBytes head = EncodeEntryHeader(header);
    std::vector<uint8_t> bytes(kEntryHeaderSize + packed.blocks.size());
    std::copy(head.begin(), head.end(), bytes.begin());
    std::copy(packed.blocks.begin(), packed.blocks.end(), bytes.begin() + kEntryHeaderSize);
    return bytes;
}

// The name alone is not enough: the entry must also be marked passed over, be whole and carry no
// password. ReadHostEntry reads a single run of data and hands no key to UnpackData, so it could
// not handle a split or protected one.
bool IsHostEntry(const ArchiveEntry& entry) {
    const EntryHeader& h = entry.header;
    return IsPassedOver(h) && EntryNamePart(h) == kHostEntryName &&
           EntryExtensionPart(h) == kHostEntryExtension &&
           (h.flags & (EntryFlags::kContinuesOnNext | EntryFlags::kContinuesPrevious |
                       EntryFlags::kPassword)) == 0;
}

std::optional<std::vector<uint8_t>> ReadHostEntry(os::File& archive, const ArchiveEntry& entry,
                                                  CodecMemory& unpacking, std::string& problem) {
    const EntryHeader& h = entry.header;
    // Both sizes are limited before any data is read, so an overstated size in the archive does
    // not lead to a huge read or unpacking.
    if (h.uncompressedSize > kMaxHostTable || entry.dataLength > kMaxPackedHostTable) {
        problem = Format(kHostTableTooLarge, {kMaxHostTable >> 20});
        return std::nullopt;
    }
    std::string data;
    if (const int error = ReadBytesAt(archive, entry.dataOffset, entry.dataLength, data);
        error != 0) {
        problem = kHostTableUnreadable;
        return std::nullopt;
    }
    const UnpackResult result =
        UnpackData(unpacking, {reinterpret_cast<const uint8_t*>(data.data()), data.size()},
                   h.uncompressedSize, (h.flags & EntryFlags::kFixedTables) != 0);
    // The length is compared besides the check value, so output of the wrong size is refused even
    // if its check value agrees. The table's own CRC is tested later, by Open.
    if (result.damaged || result.bytes.size() != h.uncompressedSize ||
        result.checkValue != h.checkValue) {
        problem = kHostEntryDamaged;
        return std::nullopt;
    }
    return result.bytes;
}

// Follows the target textually, without touching the disk. From link "a/b/l" the target "../c"
// leads to "a/c" and is accepted, while "../../../x" climbs above the top at its third step and is
// refused. Absolute and empty targets are refused at once.
bool LinkStaysInside(std::string_view linkHostPath, std::string_view target,
                     const std::unordered_set<std::string>& linkPaths) {
    if (target.empty() || target.front() == '/') return false;
    // The link's folder, then the target's parts from there; a part that is another link of
    // the table would be resolved through it, so the target may not go on after one.
    std::vector<std::string> at;
    for (const std::string_view part : Split(linkHostPath, '/')) at.emplace_back(part);
    // Drops the link's own name, as a relative target starts from the folder holding the link.
    // Split returns at least one part, so there is always one to remove.
    at.pop_back();
    bool throughLink = false;
    for (const std::string_view part : Split(target, '/')) {
        if (part.empty() || part == ".") continue;
        // Stands before the ".." case because ".." after a link leaves the folder the link points
        // to, not the one it lies in, and the parts in at would no longer describe the place
        // reached.
        if (throughLink) return false;
        if (part == "..") {
            if (at.empty()) return false;
            at.pop_back();
            continue;
        }
        at.emplace_back(part);
        std::string path;
        // Rebuilt from the resolved parts, so "x/../c" is looked up as "c". linkPaths must hold
        // host paths in this plain form, with single slashes and none at the end.
        for (const std::string& p : at) path += (path.empty() ? "" : "/") + p;
        throughLink = linkPaths.count(path) != 0;
    }
    return true;
}

}  // namespace zeb::cli
