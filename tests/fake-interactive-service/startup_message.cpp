#include "startup_message.h"

#include <windows.h>

namespace fake_service {

std::optional<StartupMessage> ParseStartupMessage(const std::wstring& message) {
  if (message.empty() || message.back() != L'\0') return std::nullopt;
  std::wstring parts[3];
  std::size_t start = 0;
  for (std::wstring& part : parts) {
    const std::size_t end = message.find(L'\0', start);
    // The service wants something after each of the first two parts.
    if (end == std::wstring::npos || (&part != &parts[2] && end + 1 >= message.size())) return std::nullopt;
    part = message.substr(start, end - start);
    start = end + 1;
  }
  return StartupMessage{parts[0], parts[1], parts[2]};
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace fake_service
