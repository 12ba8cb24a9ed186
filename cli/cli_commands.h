// cli_commands.h — the commands of the command line; each returns its exit code.
#pragma once

#include "cli/cli_options.h"

namespace zeb::cli {

int RunPack(const Options& options);     // a, u, f, m, s
int RunUnpack(const Options& options);   // e, x, t
int RunList(const Options& options);     // l, v
int RunDelete(const Options& options);   // d
int RunComment(const Options& options);  // c

}  // namespace zeb::cli
