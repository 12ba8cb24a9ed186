// ultra.h — Ultra's block procedure: every match in reach, a minimum-cost parse over the block
// with costs from the block's own codes, repeated while the codes change, the smallest result
// written with the shared code emission.
#pragma once

#include <cstdint>

#include "codec/match_finder.h"

namespace zeb {

// Ultra's working memory (host memory, a few megabytes), made once per run.
struct UltraWorkspace;
UltraWorkspace* NewUltraWorkspace();

// Compresses history[32003 .. finder.end - 1] into output from offset 3, like CompressBlock.
// finder.insertMark is 32003 at an entry's first block (the history behind it is all zero)
// and 0 at later ones. Returns the final bit writer offset o, or 32003 when the coded block
// would not be smaller than the block length (the caller stores it).
uint32_t UltraBlock(UltraWorkspace& workspace, const MatchFinder& finder, uint8_t* output);

}  // namespace zeb
