/*
 * Gives each proxy failure its message number and extracts the HTTP proxy from a system proxy
 * list.
 */
#include "system_proxy_list.h"

#include "text.h"

namespace corvix {

unsigned SystemProxyFailureMessageId(SystemProxyFailure failure) {
  switch (failure) {
    case SystemProxyFailure::QueryFailed:
      return 1613;
    case SystemProxyFailure::NoMemoryForInfo:
      return 1614;
    case SystemProxyFailure::NoMemoryForList:
      return 1615;
    case SystemProxyFailure::NoMemoryForEntry:
      return 1616;
    case SystemProxyFailure::UnknownType:
      return 1617;
    case SystemProxyFailure::None:
      break;
  }
  // 0 stands for no message.
  return 0;
}

std::string ReduceProxyList(std::string_view list) {
  if (list.find('=') == std::string_view::npos) return std::string(list);
  constexpr std::string_view kHttpEntry = "http=";
  std::size_t place = 0;
  // Compares only at the start of an entry. "ftp=a:1 http=b:2 https=c:3" fails at 0, matches at 8
  // and yields "b:2". After a trailing blank `place` equals the size, which substr still accepts.
  while (!StartsWith(list.substr(place), kHttpEntry)) {
    const std::size_t blank = list.find(' ', place);
    if (blank == std::string_view::npos) return std::string();
    place = blank + 1;
  }
  const std::size_t start = place + kHttpEntry.size();
  const std::size_t end = list.find(' ', start);
  return std::string(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

}  // namespace corvix
