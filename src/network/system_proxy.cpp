/*
 * Reads the user's system proxy setting through WinINet and turns it into an answer: nothing for a
 * direct connection, the reduced list for a named proxy, or a failure code. Failures pass through
 * Failed, which also records the code in an atomic that SystemProxyError reads.
 */
#include "system_proxy.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <new>
#include <string_view>
#include <vector>

namespace corvix {

namespace {

std::atomic<SystemProxyFailure> g_systemProxyError{SystemProxyFailure::None};

SystemProxyAnswer Failed(SystemProxyFailure failure) {
  g_systemProxyError = failure;
  return {failure, {}};
}

SystemProxyAnswer FromProxyList(std::string_view list) {
  try {
    return {SystemProxyFailure::None, ReduceProxyList(list)};
  } catch (const std::bad_alloc&) {
    // An equals sign marks a list with entries per protocol, such as "http=a:80;https=b:81"; it
    // decides which out-of-memory code is reported.
    const bool perProtocol = list.find('=') != std::string_view::npos;
    return Failed(perProtocol ? SystemProxyFailure::NoMemoryForEntry : SystemProxyFailure::NoMemoryForList);
  }
}

}  // namespace

SystemProxyAnswer QuerySystemProxy() {
  // A null handle asks for the settings every program of this user gets.
  DWORD size = 0;
  InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, nullptr, &size);
  if (size == 0) return Failed(SystemProxyFailure::QueryFailed);
  std::vector<BYTE> buffer;
  try {
    // The buffer is read as an INTERNET_PROXY_INFO below, so it is never smaller than that
    // structure, whatever size was reported.
    buffer.resize(size < sizeof(INTERNET_PROXY_INFO) ? sizeof(INTERNET_PROXY_INFO) : size);
  } catch (const std::bad_alloc&) {
    return Failed(SystemProxyFailure::NoMemoryForInfo);
  }
  if (!InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size)) {
    return Failed(SystemProxyFailure::QueryFailed);
  }
  const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
  switch (info->dwAccessType) {
    case INTERNET_OPEN_TYPE_DIRECT:
      return {};
    case INTERNET_OPEN_TYPE_PROXY: {
      const auto* list = reinterpret_cast<const char*>(info->lpszProxy);
      // A string_view cannot be built from a null pointer, so a missing list becomes an empty one.
      return FromProxyList(list ? std::string_view(list) : std::string_view());
    }
    default:
      return Failed(SystemProxyFailure::UnknownType);
  }
}

SystemProxyFailure SystemProxyError() { return g_systemProxyError.load(); }

}  // namespace corvix
