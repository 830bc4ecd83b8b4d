#pragma once
#include <string_view>

namespace fake_daemon {

// What a configuration without any "#fake" line prints: a short, plausible
// start-up ending in the two texts that mean "tunnel up" (older daemons say
// the first, newer ones the second), so demo configurations connect.
void PlayConnectingSequence(std::string_view version_line, std::string_view config_file);

}  // namespace fake_daemon
