#include "proxy_arguments.h"

#include <optional>
#include <string>

#include "messages.h"
#include "proxy_auth_dialog.h"
#include "proxy_auth_file.h"
#include "proxy_options.h"
#include "proxy_settings_store.h"
#include "system_proxy.h"

namespace corvix {

namespace {

constexpr unsigned kNoTemporaryFolder = 1618;

// Tells the user why the settings give no proxy; the composition is used as it is.
void ReportComposition(const ProxyComposition& composition) {
  if (composition.systemProxyFailure != SystemProxyFailure::None) {
    ShowMessageById(1208, {LoadMessageText(SystemProxyFailureMessageId(composition.systemProxyFailure))});
  } else if (composition.refused) {
    ShowMessageById(1612, {composition.refusedAddress, composition.refusedPort});
  }
}

}  // namespace

std::string ChannelProxyAnswer(int) {
  ProxySettings settings = ProxySettingsSnapshot();
  // The daemon asks for an HTTP proxy's credentials over its channel: no file.
  settings.proxy_http_auth = 0;
  const ProxyComposition composition = ComposeProxyOptions(settings, QuerySystemProxy);
  ReportComposition(composition);
  return ProxyCommandArguments(composition.options);
}

std::optional<std::string> ComposeProxyArguments(int index, RunId run) {
  // One consistent copy: a save while the prompt is open changes the next connection, not this one.
  ProxySettings settings = ProxySettingsSnapshot();
  // Each run its own file: another run's daemon may not have read its own yet.
  const std::string authFile = ProxyAuthFileForRun(index, run);
  settings.proxy_auth_file = authFile;
  const ProxyComposition composition = ComposeProxyOptions(settings, QuerySystemProxy);
  ReportComposition(composition);
  if (!composition.promptFirst) return composition.options;
  if (authFile.empty()) {
    ShowMessageById(kNoTemporaryFolder);
    return std::nullopt;
  }
  // Closing the prompt is a Cancel, and credentials that could not be written reach no daemon.
  if (!PromptProxyCredentials(authFile)) return std::nullopt;
  RememberProxyAuthFile(index, run, authFile);
  return composition.options;
}

}  // namespace corvix
