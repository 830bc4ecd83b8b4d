#pragma once
// The one message a client sends: working folder, options and standard input, UTF-16, each ended by NUL.
#include <optional>
#include <string>

namespace fake_service {

struct StartupMessage {
  std::wstring folder;
  std::wstring options;
  std::wstring input;
};

// Nothing when the message does not have its three parts, each ended by a NUL, as the service refuses it.
std::optional<StartupMessage> ParseStartupMessage(const std::wstring& message);

// UTF-16 to UTF-8, for the record file and the daemon's input.
std::string Utf8(const std::wstring& text);

}  // namespace fake_service
