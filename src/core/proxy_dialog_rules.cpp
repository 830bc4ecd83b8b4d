/*
 * Holds the dialog's decisions as stateless functions, apart from any window code. One maps a
 * click to the controls it enables; the other checks the fields and returns a message number for
 * the first problem.
 */
#include "proxy_dialog_rules.h"

#include "proxy_options.h"

namespace corvix {

ProxyDialogEnabling ProxyDialogEnablingFor(ProxyDialogClick click, bool httpSelected) {
  switch (click) {
    case ProxyDialogClick::ConfigFile:
      return {false, false, false, false};
    case ProxyDialogClick::System:
      // The prompt also serves the system's proxy.
      return {false, false, true, false};
    case ProxyDialogClick::Manual:
      return {true, httpSelected, httpSelected, !httpSelected};
    case ProxyDialogClick::Http:
      return {std::nullopt, true, true, false};
    case ProxyDialogClick::Socks:
      break;
  }
  return {std::nullopt, false, false, true};
}

// The limit is tested after each digit, so a long text cannot overflow number: "65536" fails at
// its last digit. "0" fails the final test, while "0080" passes as 80.
bool IsValidProxyPort(const std::string& port) {
  if (!IsSafeProxyPort(port)) return false;
  long number = 0;
  for (const char digit : port) {
    number = number * 10 + (digit - '0');
    if (number > 65535) return false;
  }
  return number >= 1;
}

// Emptiness is tested before form, since the form checks also reject empty text and would give
// 1610 where 1601 is meant.
std::optional<unsigned> ValidateProxyFields(const ProxyDialogFields& fields) {
  if (!fields.manualSelected) return std::nullopt;
  if (fields.httpSelected) {
    if (fields.httpAddress.empty()) return 1601;
    if (!IsSafeProxyAddress(fields.httpAddress)) return 1610;
    if (fields.httpPort.empty()) return 1602;
    if (!IsValidProxyPort(fields.httpPort)) return 1603;
  } else {
    if (fields.socksAddress.empty()) return 1604;
    if (!IsSafeProxyAddress(fields.socksAddress)) return 1611;
    if (fields.socksPort.empty()) return 1605;
    if (!IsValidProxyPort(fields.socksPort)) return 1606;
  }
  return std::nullopt;
}

}  // namespace corvix
