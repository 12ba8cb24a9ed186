// clock.cpp — the system date and time in DOS form, and waiting.
#include <time.h>

#include <cerrno>

#include "os/dos.h"
#include "os/posix/host.h"

namespace zeb::os {

uint32_t DosNow() { return host::DosTimeOf(static_cast<int64_t>(time(nullptr))); }

int DayOfWeek() {
    const time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) return 0;
    return local.tm_wday;
}

void Delay(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace zeb::os
