#pragma once

namespace corvix {

// Starts the thread that reads connection `index`'s daemon output until the daemon ends.
bool StartOutputMonitorThread(int index);

}  // namespace corvix
