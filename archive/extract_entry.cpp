// extract_entry.cpp — the entry extraction driver.
#include "archive/extract_entry.h"

#include <cstring>

#include "codec/decoder.h"

namespace zeb {
namespace {

// Reads up to `want` bytes into `into`; a failed read is retried from the same position, and
// the last failure is the fault. Returns the count read (short only at the end of the file).
uint32_t ReadWithRetry(os::File& archive, uint8_t* into, uint32_t want, IoFault& fault) {
    uint32_t position = 0;
    if (const int error = os::Position(archive, position); error != 0) {
        fault = IoFault::Io(error);
        return 0;
    }
    int error = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (attempt > 0) {
            if (const int seekError = os::Seek(archive, position); seekError != 0) {
                fault = IoFault::Io(seekError);
                return 0;
            }
        }
        const os::IoResult r = os::Read(archive, {into, want});
        if (r.error == 0) return r.count;
        error = r.error;
    }
    fault = IoFault::Io(error);
    return 0;
}

}  // namespace

ExtractResult ExtractEntry(CodecMemory& memory, const ExtractJob& job) {
    ExtractResult result;
    Decoder decoder;
    StartEntry(decoder, (job.flags & EntryFlags::kFixedTables) != 0);
    std::memset(memory.history, 0, kHistorySize);
    uint8_t* const input = memory.output;
    uint32_t held = kMaxBlockBytes;  // the buffer counts as used up: the first refill is whole
    uint32_t used = kMaxBlockBytes;
    uint8_t partFlags = job.flags;  // of the part read last
    uint64_t done = 0;
    bool ended = false;  // no more data where it should go on: the rest is missing
    for (;;) {
        if (done >= job.uncompressedSize) {
            // The last part may be a continuation header on the next volume that holds only
            // the final check value: the caller reads it from there.
            if ((partFlags & EntryFlags::kContinuesOnNext) != 0) {
                if (job.volumes == nullptr) {
                    result.damaged = true;
                } else if (!job.volumes->NextVolume(*job.archive, partFlags)) {
                    result.fault = job.volumes->Fault();
                    result.broken = !result.fault;
                    return result;
                } else {
                    ++result.volumeChanges;
                }
            }
            break;
        }
        // Refill: the unused bytes move to the front, the rest of the 32003 is read behind.
        const uint32_t keep = held - used;
        std::memmove(input, input + used, keep);
        const uint32_t want = kMaxBlockBytes - keep;
        uint32_t got = ended ? 0 : ReadWithRetry(*job.archive, input + keep, want, result.fault);
        if (result.fault) return result;
        // A short read of a part that goes on continues on the next volume, as often as the
        // volumes stay shorter than the refill.
        while (got < want && (partFlags & EntryFlags::kContinuesOnNext) != 0) {
            if (job.volumes == nullptr) {
                ended = true;
                break;
            }
            if (!job.volumes->NextVolume(*job.archive, partFlags)) {
                result.fault = job.volumes->Fault();
                result.broken = !result.fault;
                result.bytesDone = static_cast<uint32_t>(done);
                return result;
            }
            ++result.volumeChanges;
            got += ReadWithRetry(*job.archive, input + keep + got, want - got, result.fault);
            if (result.fault) return result;
        }
        held = keep + got;
        const BlockOutput block = UnpackBlock(decoder, input, held, memory.history);
        if (block.status != BlockStatus::Ok) {
            result.damaged = true;
            break;
        }
        if (job.output != nullptr) {
            result.fault = WriteAll(*job.output, {block.bytes, block.count});
            if (result.fault) return result;
        }
        UpdateCheckValue(result.checkValue, {block.bytes, block.count});
        done += block.count;
        result.bytesDone = static_cast<uint32_t>(done);
        used = block.next;
        if (job.progress != nullptr) job.progress->BlockDone(block.count);
        if (job.progress != nullptr && job.progress->EscPressed()) {
            result.broken = true;
            return result;
        }
    }
    // Blocks beyond the entry's size do not belong to it.
    if (done > job.uncompressedSize) result.damaged = true;
    if (job.progress != nullptr) {
        // A damaged entry still counts its whole size, so the bar ends where it should.
        if (done < job.uncompressedSize)
            job.progress->BlockDone(job.uncompressedSize - static_cast<uint32_t>(done));
        job.progress->EntryDone();
    }
    return result;
}

bool EntryCheckGood(const ExtractResult& result, const EntryHeader& header, const PasswordKey& key,
                    bool passwordGiven) {
    return !result.damaged && result.checkValue == ExpectedCheckValue(header, key, passwordGiven);
}

std::string NextVolumeExtension(std::string_view extension) {
    std::string_view digits = extension;
    if (!digits.empty() && digits.front() == '.') digits.remove_prefix(1);
    uint32_t number = 0;
    bool whole = !digits.empty() && digits.size() <= 9;
    for (const char c : digits) {
        if (c < '0' || c > '9') whole = false;
        if (whole) number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    number = whole ? number + 1 : 1;
    if (number > 999) number = 1;  // the volume after 999 is 001
    std::string out = ".000";
    out[1] = static_cast<char>('0' + number / 100);
    out[2] = static_cast<char>('0' + number / 10 % 10);
    out[3] = static_cast<char>('0' + number % 10);
    return out;
}

}  // namespace zeb
