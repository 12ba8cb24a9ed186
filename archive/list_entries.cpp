// list_entries.cpp — the listing walk, its totals and the row columns of an entry.
#include "archive/list_entries.h"

#include <cstdio>

#include "archive/compress_entry.h"
#include "os/dos.h"

namespace zeb {
namespace {

// Renders entry headers as fixed-width text and walks an archive to list its entries. The small
// formatters each return one piece of text, and AppendColumns joins them in order, so the row with
// the offset and the one without share the same columns. ListEntries is separate from the row
// text: it drives an ArchiveWalker, hands entries to the caller's sink and adds up totals as it
// goes. When the walk stops early, the totals gathered so far are returned with the status. Text
// columns are cut to their width here, while numbers are not.
std::string Padded(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// Pads on the left but never cuts, since a shortened number would be wrong: 520 at width 9 gets
// six blanks, while a ten-digit value comes back whole and pushes the later columns right.
std::string RightAligned(uint64_t value, size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

// The remainder keeps the last two digits, which is how a four-digit year fits the date: 1996
// gives "96", and 5 gives "05".
std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

}  // namespace

std::string DateText(uint32_t dosTime) {
    const os::DosDateTime t = os::UnpackDosTime(dosTime);
    return TwoDigits(t.day) + "/" + TwoDigits(t.month) + "/" + TwoDigits(t.year);
}

std::string TimeText(uint32_t dosTime) {
    const os::DosDateTime t = os::UnpackDosTime(dosTime);
    return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string AttributeLetters(uint8_t attributes) {
    std::string text = "....";
    if (attributes & os::kAttrHidden) text[0] = 'H';
    if (attributes & os::kAttrSystem) text[1] = 'S';
    if (attributes & os::kAttrReadOnly) text[2] = 'R';
    if (attributes & os::kAttrArchive) text[3] = 'A';
    return text;
}

std::string FlagLetters(const EntryHeader& header) {
    std::string cps = "...";
    if (header.commentLength > 0) cps[0] = 'Y';
    if (header.flags & EntryFlags::kPassword) cps[1] = 'Y';
    // The continuation flag is tested first, so a middle piece that carries both flags shows "P".
    if (header.flags & EntryFlags::kContinuesPrevious)
        cps[2] = 'P';
    else if (header.flags & EntryFlags::kContinuesOnNext)
        cps[2] = 'N';
    return cps;
}

std::string NameColumns(std::string_view name, std::string_view extension) {
    return "  " + Padded(name, 8) + " " + Padded(extension, 3);
}

namespace {

// The columns of positions 1-73, appended to a row.
void AppendColumns(std::string& row, const ArchiveEntry& entry) {
    const EntryHeader& h = entry.header;
    row += NameColumns(EntryNamePart(h), EntryExtensionPart(h));
    row += ' ';
    row += RightAligned(h.uncompressedSize, 9);
    row += "  ";
    row += RightAligned(entry.dataLength, 9);
    row += "  ";
    row += RatioText(entry.dataLength, h.uncompressedSize);
    row += "  ";
    row += DateText(h.timeStamp);
    row += "  ";
    row += TimeText(h.timeStamp);
    row += "  ";
    row += AttributeLetters(h.attributes);
    row += "  ";
    row += FlagLetters(h);
}

}  // namespace

std::string EntryColumns(const ArchiveEntry& entry) {
    std::string row;
    row.reserve(80);
    AppendColumns(row, entry);
    return row;
}

std::string ArchiveRowOf(const ArchiveEntry& entry) {
    std::string row;
    row.reserve(90);
    AppendColumns(row, entry);
    row += ' ';
    row += RightAligned(entry.offset, 9);
    return row;
}

// The early return avoids dividing by zero. Otherwise the value is rounded to three decimals and
// then cut, not rounded again: 520 of 1320 gives "0.394", while 12.3456 becomes "12.346" and then
// "12.34".
std::string ArchiveTotals::RatioText() const {
    if (totalOriginal == 0) return "0.000";
    char text[40];
    std::snprintf(text, sizeof text, "%4.3f",
                  static_cast<double>(totalCompressed) / static_cast<double>(totalOriginal));
    return std::string(text).substr(0, 5);
}

EntryListing ListEntries(os::File& archive, uint32_t base,
                         const std::function<bool(const ArchiveEntry&)>& sink, size_t maxListed) {
    EntryListing listing;
    ArchiveWalker walker;
    const HeaderStatus header = walker.Start(archive, base);
    if (header != HeaderStatus::Ok) {
        listing.status =
            header == HeaderStatus::IoError ? ListStatus::IoError : ListStatus::Damaged;
        listing.error = walker.Error();
        listing.damagedAt = base;
        return listing;
    }
    // One object is filled again for each entry, so a sink that wants to keep an entry must copy
    // it.
    ArchiveEntry entry;
    for (;;) {
        // Tested before the next read, so a listing that reaches the bound exactly at the end of
        // the file still ends Ok. Only the position is compared: leftover entries give Full even
        // if they would all be passed over.
        if (listing.listed.entryCount >= maxListed && walker.Position() < walker.FileSize()) {
            listing.status = ListStatus::Full;
            return listing;
        }
        const WalkStatus status = walker.NextAny(entry);
        if (status == WalkStatus::End) return listing;
        if (status == WalkStatus::IoError || status == WalkStatus::Damaged) {
            listing.status =
                status == WalkStatus::IoError ? ListStatus::IoError : ListStatus::Damaged;
            listing.error = walker.Error();
            listing.damagedAt = walker.Position();
            return listing;
        }
        const EntryHeader& h = entry.header;
        // Counted before the sink is asked, so these three counters do not depend on what is
        // listed. A continuation adds to originalRead only, because its file was counted with its
        // first piece.
        listing.originalRead += h.uncompressedSize;
        if ((h.flags & EntryFlags::kContinuesPrevious) == 0) {
            ++listing.filesRead;
            listing.bytesRead += h.uncompressedSize;
        }
        // The order matters: the sink is not called for a passed-over entry, and a refused entry
        // adds nothing to the listed totals or the bound.
        if (IsPassedOver(h) || !sink(entry)) continue;
        ++listing.listed.entryCount;
        listing.listed.totalOriginal += h.uncompressedSize;
        listing.listed.totalCompressed += entry.dataLength;
        if (h.flags & EntryFlags::kPassword) listing.passwordEntriesSeen = true;
    }
}

}  // namespace zeb
