// dos.cpp — DOS date and time, upper-casing, delays.
#include "os/dos.h"
