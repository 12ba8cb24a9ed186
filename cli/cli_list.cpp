// cli_list.cpp — l and v: the columns of the printed archive listing and its totals line; the
// technical list with stored paths, check values, flags, offsets and the method that can have
// written each entry (found by packing the unpacked data again with each method). The JSON keys
// are a data format, not user texts, and stay here.
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/compress_entry.h"
#include "archive/list_entries.h"
#include "archive/program_memory.h"
#include "cli/cli_archive.h"
#include "cli/cli_commands.h"
#include "cli/cli_host.h"
#include "cli/cli_inputs.h"
#include "cli/cli_select.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "cli/host_files.h"
#include "codec/codec_memory.h"
#include "codec/methods.h"
#include "codec/pack.h"
#include "codec/ultra.h"
#include "codec/unpack.h"
#include "os/dos.h"
#include "support/fatal_exit.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

// Builds the printed or JSON listing of an archive. RunList opens the archive, sets up the entry
// selection and the optional host names, then hands ListEntries a callback that appends each
// selected entry to a text string and a JSON string alike. Only after that walk, when damage and
// totals are known, is one of the two written. For the technical list the callback also asks a
// single MethodProbe, which repacks the entry's data into a CompareSink and keeps its codec memory
// from entry to entry. Problems met on the way gather in one Outcome, which supplies the exit
// code.
constexpr uint32_t kLargestProbe = 64u << 20;

// Bits without a name here add no word, so a byte holding only such bits reads like one with no
// flags; the technical list and the JSON therefore give the raw byte beside these words.
std::string FlagsText(uint8_t flags) {
    std::string text;
    auto add = [&text](std::string_view word) {
        if (!text.empty()) text += kListSeparator;
        text += word;
    };
    if (flags & EntryFlags::kContinuesOnNext) add(kFlagContinuesOnNext);
    if (flags & EntryFlags::kContinuesPrevious) add(kFlagContinuesPrevious);
    if (flags & EntryFlags::kPassword) add(kFlagPassword);
    if (flags & EntryFlags::kFixedTables) add(kFlagFixedTables);
    return text.empty() ? std::string(kFlagsNone) : text;
}

// The text carries no zone suffix because a DOS time stamp has none. The usual result, such as
// 1995-03-07T14:05:32, takes 19 characters plus the terminator, within the 24 bytes.
std::string IsoTime(uint32_t dosTime) {
    const os::DosDateTime t = os::UnpackDosTime(dosTime);
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

// Compares the blocks a method writes with the stored ones and stops at the first difference.
struct CompareSink {
    std::string_view expected;
    size_t position = 0;
    bool same = true;
    // The length test comes first so that memcmp never reads past the end of expected. Output that
    // ends too early is not noticed here: same stays true, and the caller has to compare position
    // with the full length as well.
    bool WriteBlock(const uint8_t* block, uint32_t size) {
        if (position + size > expected.size() ||
            std::memcmp(expected.data() + position, block, size) != 0) {
            same = false;
            return false;
        }
        position += size;
        return true;
    }
    bool BlockDone(uint32_t) { return true; }
};

// Which of the methods writes an entry's data exactly as stored: Super Fast tells by its flag,
// the other four by packing the unpacked bytes again.
class MethodProbe {
  public:
    // Sets the memory up at the first entry that needs it and remembers the result, a failure too:
    // later entries then get the same answer without another attempt.
    bool Ready() {
        if (!tried_) {
            tried_ = true;
            ready_ = CodecMemorySetup(memory_, Method::Fast, true, ProgramMemory()) ==
                     SetupResult::Ready;
        }
        return ready_;
    }

    // The answers that need only the header come first, so codec memory is claimed only for an
    // entry that is really repacked. The order also decides between answers: an empty entry with
    // the fixed tables flag is reported as Super Fast, not as empty.
    std::string Probe(os::File& file, const ArchiveEntry& entry) {
        const EntryHeader& h = entry.header;
        if (h.flags & (EntryFlags::kContinuesOnNext | EntryFlags::kContinuesPrevious))
            return std::string(kMethodOfSplitEntry);
        if (h.flags & EntryFlags::kFixedTables) return std::string(kMethodSuperFast);
        if (h.uncompressedSize == 0) return std::string(kMethodOfEmptyFile);
        // The limit is on the unpacked size, since all those bytes are held at once and packed up
        // to five times. An entry of exactly 67,108,864 bytes is still probed, one byte more is
        // not.
        if (h.uncompressedSize > kLargestProbe) return std::string(kMethodOfLargeEntry);
        if (!Ready()) return std::string(kMethodWithoutMemory);
        std::string blocks;
        CheckOrExit(ReadBytesAt(file, entry.dataOffset, entry.dataLength, blocks));
        const UnpackResult unpacked =
            UnpackData(memory_, {reinterpret_cast<const uint8_t*>(blocks.data()), blocks.size()},
                       h.uncompressedSize, false);
        if (unpacked.damaged) return std::string(kMethodOfDamagedData);
        constexpr struct {
            Method method;
            std::string_view name;
        } kMethods[] = {{Method::Fast, kMethodFast},
                        {Method::LessMem, kMethodLessMem},
                        {Method::Normal, kMethodNormal},
                        {Method::Max, kMethodMax},
                        {Method::Ultra, kMethodUltra}};
        // More than one method can write the same bytes, so the loop goes on after a match and
        // joins the names with kMethodOr.
        std::string found;
        for (const auto& m : kMethods) {
            // Ultra is the slowest by far and never writes what another method writes.
            if (m.method == Method::Ultra && !found.empty()) break;
            // The rounds and the entries share memory_, so what the round before left in these
            // fields has to be replaced before PackBlocks runs.
            memory_.method = m.method;
            memory_.superFastMark = false;
            // Filled right before Fast runs and not once in Ready, because by then memory_ has
            // also served UnpackData and the methods tried on earlier entries.
            if (m.method == Method::Fast) FillClassTables(memory_.planeA, memory_.planeB);
            // This is reached only when no other method matched, so a listing without such an
            // entry never creates the workspace. Once made, it is kept for later entries.
            if (m.method == Method::Ultra && memory_.ultra == nullptr)
                memory_.ultra = NewUltraWorkspace();
            MemorySource source{unpacked.bytes};
            CompareSink sink{blocks};
            CheckValue checksum{};
            PackBlocks(memory_, source, sink, checksum);
            // Both tests are needed. If 1000 bytes are stored and a method writes 900 that agree,
            // same is still true but position is 900, so the method does not count.
            if (sink.same && sink.position == blocks.size()) {
                if (!found.empty()) found += kMethodOr;
                found += m.name;
            }
        }
        return found.empty() ? std::string(kMethodUnknown) : found;
    }

  private:
    CodecMemory memory_;
    bool tried_ = false, ready_ = false;
};

}  // namespace

// A failure to locate the archive, open it or read the names returns that step's code at once.
// Damage found later is recorded in outcome instead, and what could be listed is still printed.
int RunList(const Options& o) {
    const bool technical = o.command == Command::Technical;
    int code = 0;
    std::optional<ArchiveTarget> target = LocateArchive(o.archive, ".zeb", false, code);
    if (!target) return code;
    OpenedArchive arc;
    if (const int error = OpenArchive(*target, arc); error != 0) return error;
    const std::optional<std::vector<std::string>> patterns = GivenNames(o, kEntryNames, code);
    if (!patterns) return code;
    EntrySelection selection(*patterns, o.excludes);
    Outcome outcome;
    // Long names, modes and UTC times of the host entry; --dos shows the 8.3 view.
    HostView host;
    // If the memory cannot be set up, host keeps its default state and the run goes on. An entry
    // without a host record is shown by its stored path and 8.3 name.
    if (!o.dos) {
        // This memory is local to the block, so it is gone before the probe sets up its own.
        CodecMemory unpacking;
        if (UnpackingMemorySetup(unpacking, Method::Normal, ProgramMemory()) == SetupResult::Ready)
            host = LoadHostView(arc, unpacking, true, outcome);
    }
    MethodProbe probe;
    std::string text, json;
    const std::string shownArchive = PrintableHost(target->host);
    if (technical) {
        text += Format(kTechnicalHeading,
                       {shownArchive, FormatVersionText(arc.header.version), arc.header.fileCount,
                        arc.header.byteTotal, arc.header.commentLength});
        if (arc.base != 0) text += Format(kTechnicalBehindStub, {arc.base});
        text += "\n";
        if (!arc.comment.empty()) text += CommentToHost(arc.comment) + "\n";
        text += "\n";
    } else {
        text += Format(kListHeading, {shownArchive}) + std::string(kListColumns);
    }
    json = "{\"archive\":" + JsonString(shownArchive) +
           ",\"version\":" + JsonString(FormatVersionText(arc.header.version)) +
           ",\"fileCount\":" + std::to_string(arc.header.fileCount) +
           ",\"byteTotal\":" + std::to_string(arc.header.byteTotal) +
           ",\"stubLength\":" + std::to_string(arc.base) +
           ",\"comment\":" + JsonString(CommentToHost(arc.comment)) + ",\"entries\":[";
    bool firstJson = true;
    // One line (or block) of text and one JSON object per listed entry.
    auto list = [&](const ArchiveEntry& entry) {
        const EntryHeader& h = entry.header;
        const std::string display = EntryDisplayName(h);
        // Looked up before the selection, because a pattern may be meant for the long host path as
        // well as for the stored name.
        const HostRecord* record = host.FileOf(entry.path, display);
        if (!selection.Selects(entry.path, display,
                               record != nullptr ? &record->hostPath : nullptr))
            return false;
        // The printed row stops before the entry offset; a size of ten digits moves the columns
        // after it, and they stay whole.
        const std::string row = EntryColumns(entry);
        std::string method;
        // Probing unpacks and repacks the whole entry, so the plain list skips it and leaves
        // method empty.
        if (technical) method = probe.Probe(arc.file, entry);
        std::string comment;
        if (technical && h.commentLength != 0)
            CheckOrExit(ReadBytesAt(arc.file, entry.commentOffset, h.commentLength, comment));
        const std::string check = HexBytes(h.checkValue.data(), 4);
        // The long name where the host entry holds one, else the stored path and 8.3 name.
        const std::string dosShown = Printable(entry.path + display);
        const std::string shown = record != nullptr ? PrintableHost(record->hostPath) : dosShown;
        if (technical) {
            // The technical block drops the first two characters of the row, which the plain list
            // keeps.
            text +=
                Format(kTechnicalEntry,
                       {record != nullptr ? Format(kTechnicalLongName, {shown, dosShown}) : shown,
                        Printable(row.substr(2)),
                        entry.path.empty() ? std::string(kTechnicalNoPath) : Printable(entry.path),
                        check, HexBytes(&h.flags, 1), FlagsText(h.flags), entry.offset, method});
            if (!comment.empty()) text += Format(kTechnicalComment, {CommentToHost(comment)});
        } else {
            text += Format(kListRow, {Printable(row), shown});
        }
        // The comma goes before every object but the first. firstJson changes only once an entry
        // has been written, so entries the selection passes over leave no stray comma.
        json += std::string(firstJson ? "" : ",") +
                "{\"name\":" + JsonString(Printable(EntryNamePart(h))) +
                ",\"extension\":" + JsonString(Printable(EntryExtensionPart(h))) +
                ",\"size\":" + std::to_string(h.uncompressedSize) +
                ",\"compressed\":" + std::to_string(entry.dataLength) +
                ",\"ratio\":" + JsonString(RatioText(entry.dataLength, h.uncompressedSize)) +
                ",\"date\":" + JsonString(DateText(h.timeStamp)) +
                ",\"time\":" + JsonString(TimeText(h.timeStamp)) +
                ",\"modified\":" + JsonString(IsoTime(h.timeStamp)) +
                ",\"attributes\":" + JsonString(AttributeLetters(h.attributes)) +
                ",\"cps\":" + JsonString(FlagLetters(h)) +
                ",\"offset\":" + std::to_string(entry.offset) +
                ",\"path\":" + JsonString(Printable(entry.path));
        if (record != nullptr) {
            char mode[8];
            // The mode is octal and goes into the JSON as a string, as a JSON number may not start
            // with a zero: 420 becomes "0644".
            std::snprintf(mode, sizeof mode, "%04o", record->mode);
            json += ",\"hostPath\":" + JsonString(PrintableHost(record->hostPath)) +
                    ",\"mode\":\"" + mode +
                    "\",\"mtimeSeconds\":" + std::to_string(record->seconds) +
                    ",\"mtimeNanoseconds\":" + std::to_string(record->nanoseconds);
        }
        if (technical) {
            json += ",\"checkValue\":\"" + check + "\",\"flags\":" + std::to_string(h.flags) +
                    ",\"flagNames\":" + JsonString(FlagsText(h.flags)) +
                    ",\"method\":" + JsonString(method) +
                    ",\"comment\":" + JsonString(CommentToHost(comment));
        }
        json += "}";
        firstJson = false;
        return true;
    };
    const EntryListing listing = ListEntries(arc.file, arc.base, list);
    const ArchiveTotals& totals = listing.listed;
    // Nothing has been written yet at this point, so a run that ends on a read error prints no
    // partial listing.
    if (listing.status == ListStatus::IoError) CheckOrExit(listing.error);
    // Damage found, for the JSON object as well: offset and text.
    std::string damageJson;
    // The message goes out at once, while its JSON form waits in damageJson, because the entries
    // array has to be closed before the damage array can follow.
    auto damage = [&](uint32_t offset, const std::string& message) {
        Complain(message);
        outcome.Raise(kExitDamaged);
        damageJson += std::string(damageJson.empty() ? "" : ",") +
                      "{\"offset\":" + std::to_string(offset) + ",\"text\":" + JsonString(message) +
                      "}";
    };
    // At most one of the two reports is made, since the count check below asks for a walk without
    // damage. That check uses filesRead and bytesRead and not the listed totals, which patterns
    // can make smaller than the header's counts.
    if (listing.status == ListStatus::Damaged)
        damage(listing.damagedAt, Format(kArchiveDamagedAt, {shownArchive, listing.damagedAt}));
    // A self-extracting file holds all the files its header counts.
    if (listing.status != ListStatus::Damaged && arc.base != 0 &&
        (!FileCountAgrees(arc.header, listing.filesRead) ||
         !ByteTotalAgrees(arc.header, listing.bytesRead)))
        damage(arc.size, Format(kArchiveCountsDisagree,
                                {shownArchive, arc.header.fileCount, arc.header.byteTotal,
                                 listing.filesRead, listing.bytesRead}));
    json += "],\"damage\":[" + damageJson +
            "],\"totals\":{\"files\":" + std::to_string(totals.entryCount) +
            ",\"size\":" + std::to_string(totals.totalOriginal) +
            ",\"compressed\":" + std::to_string(totals.totalCompressed) +
            ",\"ratio\":" + JsonString(totals.RatioText()) + "}}\n";
    if (o.json) {
        WriteOut(json);
    } else {
        text += Format(kListTotals, {totals.entryCount, totals.totalOriginal,
                                     totals.totalCompressed, totals.RatioText()});
        WriteOut(text);
    }
    // Which patterns matched nothing is known only after the walk. The call gets outcome and so
    // has to come before its code is read.
    selection.ReportUnmatched(outcome);
    return outcome.Code();
}

}  // namespace zeb::cli
