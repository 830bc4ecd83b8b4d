#pragma once
// The system's own text for an error number, in the user's language.
#include <windows.h>

#include <array>
#include <string>

namespace corvix::win {

// Empty when the system has no text for `error`.
inline std::string SystemErrorText(DWORD error) {
  std::array<char, 512> text = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text.data(), static_cast<DWORD>(text.size()), nullptr);
  return std::string(text.data(), length);
}

}  // namespace corvix::win
