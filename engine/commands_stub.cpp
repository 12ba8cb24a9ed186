// commands_stub.cpp — command procedures that do nothing yet.
#include "engine/commands.h"

namespace zeb {

void RunAdd(EngineRun&) {}
void RunFreshen(EngineRun&) {}
void RunUpdate(EngineRun&) {}
void RunExtract(EngineRun&) {}
void RunCreateMva(EngineRun&) {}
void RunCreateSea(EngineRun&) {}
void RunExtractMva(EngineRun&) {}
void RunTest(EngineRun&) {}

}  // namespace zeb
