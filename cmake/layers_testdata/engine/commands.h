// A front end on the layers below it.
#include "codec/pack.h"
#include "os/files.h"
