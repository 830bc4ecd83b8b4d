/*
 * Checks two functions that work on text alone. One reads the first line a daemon prints and
 * decides whether it counts as older and which marker text goes with it; the other derives a
 * folder from the path of an executable. Both run over tables of literal inputs, so no daemon is
 * started.
 */
#include "version_probe.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

struct VersionCase {
  const char* firstLine;
  bool older;
  std::string_view marker;
};

// The character after the beta digit counts too. "beta5 " is a one-digit beta and older, while
// "beta10" and a line that ends right after "beta5" are treated like a plain 2.0. A first digit
// other than 1 or 2 gives a version that is not older, with the ARP marker.
TEST(DecideDaemonVersion, ReadsTheVersionFromFixedPositions) {
  const VersionCase cases[] = {
      {"OpenVPN 2.1_rc4 i686-pc-mingw32", false, kMarkerInitCompleted},
      {"OpenVPN 2.0 Win32-MinGW [SSL] [LZO] built on Apr 10 2005", false, kMarkerInitCompleted},
      {"OpenVPN 2.0_beta5 Win32-MinGW", true, kMarkerArpFlush},
      {"OpenVPN 2.0_beta1 Win32-MinGW", true, kMarkerArpFlush},
      {"OpenVPN 2.0_beta6 Win32-MinGW", false, kMarkerArpFlush},
      {"OpenVPN 2.0_beta9 Win32-MinGW", false, kMarkerArpFlush},
      {"OpenVPN 2.0_betaX Win32-MinGW", false, kMarkerArpFlush},  // 'X' is above '6'
      {"OpenVPN 2.0_beta10 Win32-MinGW", false, kMarkerInitCompleted},
      {"OpenVPN 2.0_Beta5 Win32-MinGW", false, kMarkerInitCompleted},  // "beta" is case-sensitive
      {"OpenVPN 2.0_rc1 beta5 x", true, kMarkerArpFlush},              // the first "beta" anywhere
      {"OpenVPN 1.6.0 Win32-MinGW", true, kMarkerArpFlush},
      {"OpenVPN 3.0.1 x86_64", false, kMarkerArpFlush},
      {"Options error: unknown", false, kMarkerArpFlush},
      // Short lines: a position past the end holds no character at all.
      {"", false, kMarkerArpFlush},
      {"OpenVPN 1", true, kMarkerArpFlush},
      {"OpenVPN 2", false, kMarkerInitCompleted},
      {"OpenVPN 2.", false, kMarkerInitCompleted},
      {"OpenVPN 2.0", false, kMarkerInitCompleted},
      {"OpenVPN 2.0_beta", false, kMarkerInitCompleted},
      {"OpenVPN 2.0_beta5", false, kMarkerInitCompleted},
  };
  for (const VersionCase& c : cases) {
    const DaemonVersion version = DecideDaemonVersion(c.firstLine);
    // The quotes make the empty first line visible in a failure message.
    EXPECT_EQ(version.older, c.older) << '"' << c.firstLine << '"';
    EXPECT_EQ(version.connectedMarker, c.marker) << '"' << c.firstLine << '"';
  }
}

// The last backslash itself is dropped, so "C:\\openvpn.exe" gives "C:". A path without a
// backslash and one whose only backslash comes first both give an empty folder.
TEST(ProbeWorkingFolder, CutsAtTheLastBackslash) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Program Files\\CorVix\\bin\\openvpn.exe", "C:\\Program Files\\CorVix\\bin"},
      {"C:\\openvpn.exe", "C:"},
      {"bin\\", "bin"},
      {"openvpn.exe", ""},
      {"\\openvpn.exe", ""},
      {"", ""},
  };
  for (const auto& [exePath, folder] : cases) EXPECT_EQ(ProbeWorkingFolder(exePath), folder) << exePath;
}

}  // namespace
}  // namespace corvix
