/*
 * Prints a fixed connection start-up, line by line with the local time in front, through WriteOut,
 * so the lines go to the output sink when one is set.
 */
#include "demo.h"

#include <windows.h>

#include <string>

#include "io.h"

namespace fake_daemon {
namespace {

// Slept after each line: the ten lines of the sequence take about 1.5 seconds.
constexpr DWORD kPauseMs = 150;
constexpr const char* kAdapter = "{5C1A2E7F-3B0D-4E29-9A61-0C7D8E4F2B13}";

// Keeps the last two decimal digits: 7 gives "07", 15 gives "15".
std::string TwoDigits(int value) { return std::string(1, char('0' + value / 10 % 10)) + char('0' + value % 10); }

// "Tue Dec 15 11:47:03 2026 ", the daemon's log prefix.
std::string Timestamp() {
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME now;
  GetLocalTime(&now);
  // SYSTEMTIME counts months from 1, so December gives (12 + 11) % 12 = 11, the index of "Dec".
  // The remainders also keep both indexes inside their tables.
  return std::string(days[now.wDayOfWeek % 7]) + ' ' + months[(now.wMonth + 11) % 12] + ' ' + TwoDigits(now.wDay) +
         ' ' + TwoDigits(now.wHour) + ':' + TwoDigits(now.wMinute) + ':' + TwoDigits(now.wSecond) + ' ' +
         std::to_string(now.wYear) + ' ';
}

void Say(const std::string& text) {
  WriteOut(Timestamp() + text + "\r\n");
  Sleep(kPauseMs);
}

}  // namespace

void PlayConnectingSequence(std::string_view version_line, std::string_view config_file) {
  Say(std::string(version_line));
  Say("Reading configuration " + std::string(config_file));
  Say("UDPv4 link local: [undef]");
  Say("UDPv4 link remote: 192.0.2.10:1194");
  Say("TLS: Initial packet from 192.0.2.10:1194");
  Say("[vpn.corvix.example] Peer Connection Initiated with 192.0.2.10:1194");
  Say(std::string("TAP-WIN32 device [CorVix Adapter] opened: \\\\.\\Global\\") + kAdapter + ".tap");
  Say(std::string("Notified TAP-Win32 driver to set a DHCP IP/netmask of 10.8.0.6/255.255.255.252 on interface ") +
      kAdapter + " [DHCP-serv: 10.8.0.5, lease-time: 31536000]");
  Say(std::string("Successful ARP Flush on interface [7] ") + kAdapter);
  // Must stay word for word: Log looks for this text to send the CONNECTED state.
  Say("Initialization Sequence Completed");
}

}  // namespace fake_daemon
