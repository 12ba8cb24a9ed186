// devices.h — speaker and printer.
#pragma once

#include <string_view>

namespace zeb::os {

// A short tone: the terminal bell in the terminal backend, nothing headless.
void Sound(int hertz, int milliseconds);

// Sends text (code page 437, DOS line ends) to the printer device of zebos.cnf: a spooling
// command or a file; with none, lp when it exists, else the file ZEBPRINT.TXT in the program
// directory. Returns a DOS error number. Texts sent to a command form one print job, until
// EndPrintJob or the end of the program.
int PrintText(std::string_view cp437);
// Ends the print job: the command gets the end of its input and is waited for. Returns a DOS
// error number (a failed command is a critical write fault, retried with the whole job).
int EndPrintJob();

}  // namespace zeb::os
