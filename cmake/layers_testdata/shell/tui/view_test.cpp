// A test may include what it tests.
#include "engine/commands.h"
