#include "replies.h"

#include <shellapi.h>

namespace fake_service {
namespace {

constexpr const wchar_t* kAdminGroup = L"OpenVPN Administrators";

std::wstring Hex8(DWORD value) {
  wchar_t text[16] = {};
  const wchar_t* digits = L"0123456789abcdef";
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = digits[value & 0xF];
  return text;
}

// The configuration as the service picks it from the options: the word after --config, or the only word.
std::wstring ConfigNamed(const std::wstring& options) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(options.c_str(), &count);
  if (!words) return {};
  std::wstring config = count == 1 ? words[0] : L"";
  for (int i = 0; i + 1 < count; ++i) {
    if (std::wstring(words[i]) == L"--config") {
      config = words[i + 1];
      break;
    }
  }
  LocalFree(words);
  return config;
}

}  // namespace

std::wstring ProcessIdReply(DWORD processId) { return L"0x00000000\n0x" + Hex8(processId) + L"\nProcess ID"; }

std::wstring ErrorReply(DWORD code, const std::wstring& function) {
  wchar_t* systemText = nullptr;
  if (code != kDaemonExited) {
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&systemText), 0, nullptr);
  }
  DWORD_PTR arguments[] = {code, reinterpret_cast<DWORD_PTR>(function.c_str()),
                           reinterpret_cast<DWORD_PTR>(systemText ? systemText : L"")};
  wchar_t* result = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      L"0x%1!08x!\n%2!s!\n%3!s!", 0, 0, reinterpret_cast<wchar_t*>(&result), 0, reinterpret_cast<va_list*>(arguments));
  std::wstring reply =
      length ? std::wstring(result, length) : L"0xffffffff\nFormatMessage failed\nCould not return result";
  if (result) LocalFree(result);
  if (systemText) LocalFree(systemText);
  return reply;
}

std::wstring ConfigLocationRefusal(const std::wstring& folder, const std::wstring& options) {
  const std::wstring message = L"You have specified a config file location (" + ConfigNamed(options) +
                               L" relative to " + folder +
                               L") that requires admin approval. This error may be avoided by adding your account "
                               L"to the \"" +
                               kAdminGroup + L"\" group";
  return ErrorReply(kStartupData, message);
}

std::wstring DaemonExitReply(DWORD exitCode) {
  return ErrorReply(kDaemonExited, L"OpenVPN exited with error: exit code = " + std::to_wstring(exitCode));
}

}  // namespace fake_service
