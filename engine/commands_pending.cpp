// commands_pending.cpp — packing commands not built yet.
#include "engine/commands.h"
namespace zeb {
void RunAdd(EngineRun&) {}
void RunFreshen(EngineRun&) {}
void RunUpdate(EngineRun&) {}
void RunCreateMva(EngineRun&) {}
void RunCreateSea(EngineRun&) {}
}  // namespace zeb
