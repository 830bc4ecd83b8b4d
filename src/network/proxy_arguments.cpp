#include "proxy_arguments.h"

#include <string>

#include "messages.h"
#include "proxy_auth_dialog.h"
#include "proxy_options.h"
#include "proxy_settings_store.h"
#include "system_proxy.h"

namespace corvix {

std::string ComposeProxyArguments(int) {
  // One consistent copy: a save while the prompt is open changes the next connection, not this one.
  const ProxySettings settings = ProxySettingsSnapshot();
  const ProxyComposition composition = ComposeProxyOptions(settings, QuerySystemProxy);
  if (composition.systemProxyFailure != SystemProxyFailure::None) {
    ShowMessageById(1208, {LoadMessageText(SystemProxyFailureMessageId(composition.systemProxyFailure))});
  } else if (composition.refused) {
    ShowMessageById(1612, {composition.refusedAddress, composition.refusedPort});
  }
  // The options name the file whether or not the user confirmed the prompt.
  if (composition.promptFirst) PromptProxyCredentials(settings.proxy_auth_file);
  return composition.options;
}

}  // namespace corvix
