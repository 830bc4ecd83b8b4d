/*
 * Holds the one hook set, built with its defaults on first use, so reads before set-up work.
 */
#include "connection_hooks.h"

namespace corvix {

namespace {

ConnectionHooks& Hooks() {
  static ConnectionHooks hooks;
  return hooks;
}

}  // namespace

void SetConnectionHooks(const ConnectionHooks& hooks) { Hooks() = hooks; }

const ConnectionHooks& TheConnectionHooks() { return Hooks(); }

}  // namespace corvix
