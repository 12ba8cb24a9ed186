// input_end.h — whether standard input has ended, for a parent whose children read it.
#pragma once

namespace zeb::os {

// True when standard input is not a terminal and nothing more can be read from it (a pipe
// whose writer is gone and that holds no bytes, a file read to its end, the null device, a
// closed descriptor). Reads nothing.
bool StandardInputEnded();

}  // namespace zeb::os
