#pragma once

#include "engine/Cells.h"

#include <QString>

#include <vector>

namespace karolix {

// The bundled world reference set as a new installation gets it: the engine's throughput on `vins` against it,
// and with `withCli`, `karolix-cli init` (which imports it by default) timed on a fresh directory and
// `identify --json -` end to end on it. `worldDir` holds its reference.json. Returns false and sets `error` when the
// set or the tool failed.
bool runWorldBench(const QString& cli, bool withCli, const QString& worldDir, const std::vector<Cells>& vins,
                   QString& error);

} // namespace karolix
