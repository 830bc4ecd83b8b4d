#pragma once
// The system's proxy configuration reduced to the one HTTP proxy the daemon is given.
#include <string>
#include <string_view>

namespace corvix {

// Why the system proxy could not be found. Each reason has a catalogue text (SystemProxyFailureMessageId).
enum class SystemProxyFailure { None, QueryFailed, NoMemoryForInfo, NoMemoryForList, NoMemoryForEntry, UnknownType };

unsigned SystemProxyFailureMessageId(SystemProxyFailure failure);

// What the system said: a proxy text ("host", "host:port", or empty for a direct connection) or a failure.
struct SystemProxyAnswer {
  SystemProxyFailure failure = SystemProxyFailure::None;
  std::string proxy;
};

// A list without "=" names one proxy for every protocol and is taken whole. Otherwise the list holds
// per-protocol entries separated by single blanks: the text after the first entry starting with "http="
// (case-sensitive) up to the next blank, or empty when there is no such entry.
std::string ReduceProxyList(std::string_view list);

}  // namespace corvix
