// devices.h — speaker and printer.
#pragma once

#include <string_view>

namespace zeb::os {

// A short tone: the terminal bell in the terminal backend, nothing headless.
void Sound(int hertz, int milliseconds);

// Sends text (code page 437, DOS line ends) to the printer device of zebos.cnf: a spooling
// command or a file; with none, lp when it exists, else the file ZEBPRINT.TXT in the program
// directory. Returns a DOS error number.
int PrintText(std::string_view cp437);

}  // namespace zeb::os
