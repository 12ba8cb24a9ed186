// critical.cpp — the installed critical-error handler.
#include "os/critical.h"

namespace zeb::os {
namespace {

CriticalHandler installed = nullptr;

}  // namespace

void SetCriticalErrorHandler(CriticalHandler handler) { installed = handler; }

CriticalHandler GetCriticalErrorHandler() { return installed; }

}  // namespace zeb::os
