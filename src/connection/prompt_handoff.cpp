#include "prompt_handoff.h"

namespace corvix {

bool OfferUnfinishedLine(int /*index*/, DaemonLineBuffer& /*buffer*/) {
  // No prompt answerers are installed in this build: the daemon's prompt stays in the carry-over and
  // reaches the log once the daemon ends its line.
  return false;
}

}  // namespace corvix
