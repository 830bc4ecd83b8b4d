#pragma once
// The system's IPv4 route table as text lines (see route_listing.h for the line format), read through
// the IP Helper library, which is loaded from the system folder on first use.
#include <string>
#include <vector>

namespace corvix {

// Loads IPHLPAPI.DLL and finds GetIpForwardTable once; later calls answer at once.
bool LoadIpHelperLibrary();

// Replaces `lines` by the listing: one line per route, "no entries." for an empty table, or one line
// with the system's error text. Leaves `lines` as it was when the library is not available. Main
// thread only.
void ListRouteTable(std::vector<std::string>& lines);

}  // namespace corvix
