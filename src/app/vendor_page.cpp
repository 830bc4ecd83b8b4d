/*
 * Looks up an address in the message catalogue and opens it through a swappable shell call.
 */
#include "vendor_page.h"

#include <shellapi.h>

#include <atomic>
#include <string>

#include "messages.h"

namespace corvix {

namespace {

// Atomic, so a swap during a call on another thread is no data race.
std::atomic<ShellOpenFunction> g_shellOpen{&ShellExecuteA};

}  // namespace

ShellOpenFunction SetShellOpenFunction(ShellOpenFunction function) { return g_shellOpen.exchange(function); }

void OpenVendorPage() {
  const std::string address = LoadMessageText(kVendorPageTextId);
  if (address.empty()) return;
  g_shellOpen.load()(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace corvix
