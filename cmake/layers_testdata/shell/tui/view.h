// A framework header that reaches into the engine.
#include "engine/commands.h"
#include "os/screen.h"
