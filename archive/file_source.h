// file_source.h — a source file read in chunks for the block loop, by the entry driver and by
// the files packed ahead of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "os/dos.h"
#include "os/files.h"
#include "support/io_fault.h"

namespace zeb {

// The source file in chunks. Reads stop at the size taken when the file was opened, so the
// entry's size, check value and blocks always describe the same bytes. A failed read ends the
// chunks (Read gives 0) and is kept as the fault.
struct FileSource {
    os::File& file;
    uint32_t size;      // taken at open
    uint32_t done = 0;  // bytes read
    uint32_t position = 0;
    IoFault fault{};
    std::vector<uint8_t>* kept = nullptr;  // when set, the last chunk read is kept here

    // A file that shrank meanwhile ends at the first read that gives nothing.
    bool AtEnd() const { return fault || done >= size; }
    uint32_t Read(uint8_t* to, uint32_t max) {
        const uint32_t want = std::min(max, size - done);
        const os::IoResult r = os::Read(file, {to, want});
        if (r.error != 0) {
            fault = IoFault::Io(r.error);
            return 0;
        }
        done += r.count;
        position += r.count;
        if (kept != nullptr) kept->assign(to, to + r.count);
        return r.count;
    }
    // The chunk once more, for a stored block: the bytes kept, else read again.
    void ReadAgain(uint8_t* to, uint32_t count) {
        if (kept != nullptr && kept->size() == count) {
            std::copy(kept->begin(), kept->end(), to);
            return;
        }
        position -= count;
        if (const int error = os::Seek(file, position); error != 0) {
            fault = IoFault::Io(error);
            return;
        }
        const os::IoResult r = os::Read(file, {to, count});
        if (r.error != 0)
            fault = IoFault::Io(r.error);
        else if (r.count != count)
            fault = IoFault::Io(os::kDiskReadError);  // the file shrank meanwhile
        position += count;
    }
};

}  // namespace zeb
