// testing.cpp — temporary directories, drive tables and fault injection for tests.
#include "os/testing/testing.h"
