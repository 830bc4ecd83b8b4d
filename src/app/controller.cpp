/*
 * Holds the process's one controller, built on the first call.
 */
#include "controller.h"

namespace corvix {

TController& TheController() {
  static TController controller;
  return controller;
}

}  // namespace corvix
