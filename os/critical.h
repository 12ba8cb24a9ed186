// critical.h — the critical-error hook (what DOS did through interrupt 0x24).
#pragma once

namespace zeb::os {

// Critical-error codes as DOS gave them in the low byte of DI.
inline constexpr int kCritWriteProtected = 0;
inline constexpr int kCritDriveNotReady = 2;
inline constexpr int kCritWriteFault = 10;
inline constexpr int kCritReadFault = 11;

enum class CriticalAnswer { Retry, Fail };
using CriticalHandler = CriticalAnswer (*)(int code);

// Installs the handler; nullptr: fail at once. A failed operation reports 150 + code.
void SetCriticalErrorHandler(CriticalHandler handler);
CriticalHandler GetCriticalErrorHandler();

}  // namespace zeb::os
