// io_fault.h — an I/O failure as a value: what the archive layer returns instead of ending the
// program; each program turns it into its message and exit at one place (ExitOnFault).
#pragma once

#include <cstdint>
#include <span>

#include "os/files.h"

namespace zeb {

struct IoFault {
    int ioResult = 0;       // the DOS call's result; 0 with diskFull
    bool diskFull = false;  // a write the disk could not take whole

    explicit operator bool() const { return ioResult != 0 || diskFull; }
    static IoFault Io(int ioResult) { return IoFault{ioResult, false}; }
    static IoFault DiskFull() { return IoFault{0, true}; }
};

// Writes all bytes; an error or a short write (a full disk) is the fault.
inline IoFault WriteAll(os::File& file, std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {};
    const os::IoResult r = os::Write(file, bytes);
    if (r.error != 0) return IoFault::Io(r.error);
    if (r.count != bytes.size()) return IoFault::DiskFull();
    return {};
}

}  // namespace zeb
