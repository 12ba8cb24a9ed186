// dos_error.h — host errno values as DOS error numbers and critical errors.
#pragma once

namespace zeb::os::host {

// What the failing call was doing; it decides the critical-error code of EIO.
enum class ErrnoUse { Lookup, Read, Write, Modify };

struct DosFailure {
    int error = 0;      // DOS error number when no critical error is raised
    int critical = -1;  // critical-error code (os/critical.h), -1 for none
};

// The one translation of errno into DOS terms.
DosFailure DosFailureOf(int errnoValue, ErrnoUse use);

}  // namespace zeb::os::host
