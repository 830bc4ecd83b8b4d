#pragma once
// What a reading of a run's byte counters changes: the window's traffic lines and graph, the tray, and
// whether the run is stalled (with one balloon when it becomes so). It runs on the run's thread for
// each reading the daemon sends; the check keeps no timer or thread of its own.
#include "management_lines.h"

namespace corvix {

void TakeTrafficReading(int index, ByteCount count);

}  // namespace corvix
