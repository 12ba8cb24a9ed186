// child_process.h — the child-process runner of os/testing, named for the engine's tests and
// those above them, beside the host file helpers they use with it.
#pragma once

#include "os/testing/child_process.h"
#include "os/testing/testing.h"

namespace zeb::testing {

using os::testing::ChildResult;
using os::testing::CopyProgram;
using os::testing::EndedProcessId;
using os::testing::HostFileExists;
using os::testing::ReadHostText;
using os::testing::RunChild;
using os::testing::WriteHostText;

}  // namespace zeb::testing
