#pragma once
// The "Proxy Authentication" prompt, shown when a connection starts with a proxy that asks for credentials.
#include <string>

namespace corvix {

// Runs the prompt modally (no owner window). OK writes the user name and password to `authFile`
// (message 1609 when it cannot); closing the window writes nothing. True only when the file was written.
bool PromptProxyCredentials(const std::string& authFile);

}  // namespace corvix
