// cli_pipes.cpp — archives on standard input and output.
#include "cli/cli_pipes.h"

#include "cli/cli_exit.h"
#include "cli/cli_host.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "os/dos.h"
#include "os/std_streams.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

// Offsets of an archive hold 32 bits.
constexpr uint64_t kLargestInput = 0xFFFFFFFFull;

}  // namespace

bool IsStandardStream(std::string_view archiveName) { return archiveName == "-"; }

ArchiveTarget StandardStreamTarget(bool create) {
    ArchiveTarget target;
    target.host.assign(1, '-');
    // A target to be created counts as not existing yet, so packing starts a new archive with no
    // old entries to merge; a target to be read counts as existing.
    target.existed = !create;
    return target;
}

int OpenStandardInputArchive(os::File& file) {
    bool tooLong = false;
    const int error = os::CopyStandardInput(file, kLargestInput, tooLong);
    // An interrupt is looked at before the error and the length, so Ctrl+C ends with the
    // interrupted exit code whatever the copy returned.
    if (Interrupted()) {
        Complain(kInterrupted);
        return kExitInterrupted;
    }
    if (error != 0) {
        Complain(Format(kCannotReadStdinArchive, {ErrorText(error)}));
        return ExitCodeOfError(error);
    }
    if (tooLong) {
        Complain(kStdinArchiveTooLarge);
        return kExitDamaged;
    }
    return 0;
}

int CreateStandardOutputArchive(os::File& file) {
    if (const int error = os::CreateNamelessFile(file); error != 0) {
        Complain(Format(kCannotMakeTemporary, {ErrorText(error)}));
        return ExitCodeOfError(error);
    }
    return 0;
}

int PlaceOnStandardOutput(os::File& written) {
    const int error = os::CopyToStandardOutput(written);
    // Closed before the error is looked at, so both outcomes release the file; the error was saved
    // first and still decides the exit code.
    os::Close(written);
    if (error != 0) {
        Complain(Format(kCannotWriteStdoutArchive, {ErrorText(error)}));
        return ExitCodeOfError(error);
    }
    return 0;
}

}  // namespace zeb::cli
