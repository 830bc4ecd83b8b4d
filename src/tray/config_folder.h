#pragma once

namespace corvix {

// Rescans the configuration folder into the connection table; problems are shown as messages.
void ScanConfigFolder();

}  // namespace corvix
