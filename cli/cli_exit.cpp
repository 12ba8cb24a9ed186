// cli_exit.cpp — ranking exit codes, complaints, the end of a run.
#include "cli/cli_exit.h"

#include <string>

#include "cli/cli_host.h"
#include "cli/cli_texts.h"
#include "os/process.h"

namespace zeb::cli {
namespace {

// Ranks exit codes by their place in a list, a lower rank being worse, and lets Worse keep the
// lower: damaged ranks 6 and a warning 9, so damaged wins. On a tie the first argument stays.
int Rank(int code) {
    constexpr int kOrder[] = {kExitInterrupted,   kExitFatal,    kExitUsage,   kExitDiskFull,
                              kExitCannotOpen,    kExitNoMemory, kExitDamaged, kExitBadCheck,
                              kExitWrongPassword, kExitWarning};
    int rank = 0;
    for (const int c : kOrder) {
        if (c == code) return rank;
        ++rank;
    }
    // A code not listed ranks 10, still worse than success.
    return code == kExitOk ? 100 : rank;
}

}  // namespace

int Worse(int a, int b) { return Rank(a) <= Rank(b) ? a : b; }

void Complain(std::string_view message) {
    WriteErr(std::string(kComplaintPrefix) + std::string(message) + "\n");
}

void EndRun(int code) { os::Exit(code); }

}  // namespace zeb::cli
