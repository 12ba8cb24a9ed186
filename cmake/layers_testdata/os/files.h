// The lowest layer includes one above it.
#include "support/format.h"
