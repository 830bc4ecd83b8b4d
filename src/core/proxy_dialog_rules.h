#pragma once
// The proxy settings dialog's decisions: which controls a click enables, and whether its fields may be saved.
#include <optional>
#include <string>

namespace corvix {

// The buttons whose click changes which of the dialog's controls are enabled.
enum class ProxyDialogClick { ConfigFile, System, Manual, Http, Socks };

// What a click does to the controls.
struct ProxyDialogEnabling {
  std::optional<bool> typeButtons;  // HTTP and SOCKS buttons; unchanged when empty
  bool httpFields = false;          // HTTP address and port with their labels
  bool httpPrompt = false;          // the credentials prompt check box
  bool socksFields = false;         // SOCKS address and port with their labels
};

ProxyDialogEnabling ProxyDialogEnablingFor(ProxyDialogClick click, bool httpSelected);

// The dialog's fields as the user left them.
struct ProxyDialogFields {
  bool manualSelected = false;
  bool httpSelected = true;
  std::string httpAddress;
  std::string httpPort;
  std::string socksAddress;
  std::string socksPort;
};

// A port from 1 to 65535 written in digits only.
bool IsValidProxyPort(const std::string& port);

// The catalogue message of the first problem, or nothing when the fields may be saved. Only a manual
// proxy is checked, and only the selected type.
std::optional<unsigned> ValidateProxyFields(const ProxyDialogFields& fields);

}  // namespace corvix
