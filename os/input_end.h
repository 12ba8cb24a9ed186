// input_end.h — whether standard input has ended, for a parent whose children read it.
#pragma once

namespace zeb::os {

// True when standard input is not a terminal and nothing more can be read from it (a pipe
// whose writer is gone and that holds no bytes, a file read to its end, the null device, a
// closed descriptor). Reads nothing.
bool StandardInputEnded();

// The exit code of a program whose input ends while it waits for a key (1 unless set): a
// program that waits only to close its screen sets the code of the run it has done.
void SetEndOfInputExitCode(int code);
int EndOfInputExitCode();

}  // namespace zeb::os
