// dos_error.cpp — host errno values as DOS error numbers and critical errors.
#include "os/posix/dos_error.h"

#include <cerrno>

#include "os/critical.h"
#include "os/dos.h"

namespace zeb::os::host {
namespace {

struct Row {
    int errnoValue;
    int dosError;
};

constexpr Row kTable[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kAccessDenied},  // a symbolic link where a file or directory was expected
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},
    {ENOTEMPTY, kAccessDenied},
    {EEXIST, kFileExists},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EBADF, kAccessDenied},   // a handle opened without the access the call needs
    {ENOMEM, 8},              // insufficient memory
    {E2BIG, 10},              // invalid environment
    {ENOEXEC, 11},            // invalid format
    {EINVAL, 13},             // invalid data
    {EBUSY, 16},              // attempt to remove the current directory
    {EXDEV, 17},              // not the same device
    {ENOSPC, kAccessDenied},  // no room for a directory entry, as a full DOS root directory
    {EDQUOT, kAccessDenied},
    {ENXIO, kDriveNotReady},
    {ENODEV, kDriveNotReady},
};

}  // namespace

DosFailure DosFailureOf(int errnoValue, ErrnoUse use) {
    if (errnoValue == EROFS) return {kWriteProtected, kCritWriteProtected};
    if (errnoValue == EIO) {
        const bool writing = use == ErrnoUse::Write || use == ErrnoUse::Modify;
        return {writing ? kDiskWriteError : 30, writing ? kCritWriteFault : kCritReadFault};
    }
    for (const Row& row : kTable) {
        if (row.errnoValue == errnoValue) return {row.dosError, -1};
    }
    return {kAccessDenied, -1};
}

}  // namespace zeb::os::host
