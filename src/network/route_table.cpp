#include "route_table.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include "library_search.h"
#include "route_listing.h"

namespace corvix {

namespace {

using GetIpForwardTableFunction = DWORD(WINAPI*)(PMIB_IPFORWARDTABLE, PULONG, BOOL);

constexpr DWORD kErrorTextCapacity = 256;
constexpr int kReadAttempts = 3;

// Loaded on first use and kept until the program ends.
class IpHelperLibrary {
 public:
  IpHelperLibrary() = default;
  IpHelperLibrary(const IpHelperLibrary&) = delete;
  IpHelperLibrary& operator=(const IpHelperLibrary&) = delete;
  ~IpHelperLibrary() {
    if (module_) FreeLibrary(module_);
  }

  bool Load() {
    if (!module_) {
      module_ = LoadSystemLibrary("IPHLPAPI.DLL");
      if (!module_) return false;
      getTable_ = reinterpret_cast<GetIpForwardTableFunction>(
          reinterpret_cast<void*>(GetProcAddress(module_, "GetIpForwardTable")));
    }
    return getTable_ != nullptr;
  }
  GetIpForwardTableFunction GetTable() const { return getTable_; }

 private:
  HMODULE module_ = nullptr;
  GetIpForwardTableFunction getTable_ = nullptr;
};

IpHelperLibrary& TheIpHelper() {
  static IpHelperLibrary library;
  return library;
}

std::string SystemErrorText(DWORD code) {
  char text[kErrorTextCapacity] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                     nullptr, code, 0, text, kErrorTextCapacity - 1, nullptr);
  return RouteTableErrorLine(std::string(text, length < kErrorTextCapacity ? length : 0));
}

RouteRow RowOf(const MIB_IPFORWARDROW& row) {
  return {row.dwForwardDest,
          row.dwForwardMask,
          row.dwForwardNextHop,
          row.dwForwardIfIndex,
          static_cast<std::uint32_t>(row.dwForwardType),
          static_cast<std::uint32_t>(row.dwForwardProto),
          row.dwForwardNextHopAS,
          row.dwForwardMetric1};
}

}  // namespace

bool LoadIpHelperLibrary() { return TheIpHelper().Load(); }

void ListRouteTable(std::vector<std::string>& lines) {
  if (!LoadIpHelperLibrary()) return;
  const GetIpForwardTableFunction getTable = TheIpHelper().GetTable();
  lines.clear();
  // The table's size hardly changes from one check to the next: the buffer of the last read is tried first,
  // which saves the size query (a call into the network stack) on every check. Anything but a table with
  // rows in it takes the full way.
  thread_local std::vector<DWORD> buffer;
  ULONG size = static_cast<ULONG>(buffer.size() * sizeof(DWORD));
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  if (!buffer.empty()) result = getTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(buffer.data()), &size, TRUE);
  const bool reused =
      result == NO_ERROR && reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer.data())->dwNumEntries > 0;
  if (!reused) {
    size = 0;
    if (getTable(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER) return;
    result = ERROR_INSUFFICIENT_BUFFER;
  }
  // The table may grow between the size query and the read; the size is then asked again.
  for (int attempt = 0; attempt < kReadAttempts && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    buffer.assign(size / sizeof(DWORD) + 1, 0);
    size = static_cast<ULONG>(buffer.size() * sizeof(DWORD));
    result = getTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(buffer.data()), &size, TRUE);
  }
  if (result != NO_ERROR) {
    lines.push_back(SystemErrorText(result));
    return;
  }
  const auto* table = reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer.data());
  if (table->dwNumEntries == 0) {
    lines.push_back(kNoRouteEntries);
    return;
  }
  for (DWORD i = 0; i < table->dwNumEntries; ++i) lines.push_back(FormatRouteRow(RowOf(table->table[i])));
}

}  // namespace corvix
