#pragma once

#include "cli/CliContext.h"

namespace karolix {

// `identify [--lang ru|es|pt|en] [--sort-by-name] [--json] VIN... | -`
int runIdentify(const CliContext& context, const QStringList& args);

} // namespace karolix
