/*
 * Checks the two steps from a line of the daemon's output to what the program does about it.
 * ReadConnectingLine and ActiveLineEvents turn a line into a list of events, and NextAction turns
 * each event, together with the connection's state, into one action. The first test covers the
 * second step as a full table, the other covers the first step with sample lines. Both steps are
 * called as plain functions, so no daemon or connection is needed.
 */
#include "run_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvix {
namespace {

using S = ConnectionState;
using E = RunEvent;
using A = RunAction;

// Seven states by six events give 42 rows. Only Connecting, Connected and Reconnecting ever act:
// TunnelUp leads to ConnectStep from Connecting but to Reconnected from Reconnecting, and
// Restarting matters only once Connected. AddressAssigned is ignored when Connected, so an address
// has to be kept before the state changes.
TEST(RunEvents, EachStateAndEventDecidesOneAction) {
  // The loop checks just the rows written here, so a new state or event needs its own rows;
  // nothing fails if they are left out.
  const struct {
    S state;
    E event;
    A action;
  } rows[] = {
      {S::Disconnected, E::TunnelUp, A::None},
      {S::Disconnected, E::Restarting, A::None},
      {S::Disconnected, E::AuthenticationFailed, A::None},
      {S::Disconnected, E::CertificateExpired, A::None},
      {S::Disconnected, E::CertificateNotYetValid, A::None},
      {S::Disconnected, E::AddressAssigned, A::None},

      {S::Connecting, E::TunnelUp, A::ConnectStep},
      {S::Connecting, E::Restarting, A::None},
      {S::Connecting, E::AuthenticationFailed, A::CountFailure},
      {S::Connecting, E::CertificateExpired, A::StopExpired},
      {S::Connecting, E::CertificateNotYetValid, A::StopNotYetValid},
      {S::Connecting, E::AddressAssigned, A::KeepAddress},

      {S::Connected, E::TunnelUp, A::None},
      {S::Connected, E::Restarting, A::EnterReconnecting},
      {S::Connected, E::AuthenticationFailed, A::None},
      {S::Connected, E::CertificateExpired, A::None},
      {S::Connected, E::CertificateNotYetValid, A::None},
      {S::Connected, E::AddressAssigned, A::None},

      {S::Reconnecting, E::TunnelUp, A::Reconnected},
      {S::Reconnecting, E::Restarting, A::None},
      {S::Reconnecting, E::AuthenticationFailed, A::CountFailure},
      {S::Reconnecting, E::CertificateExpired, A::StopExpired},
      {S::Reconnecting, E::CertificateNotYetValid, A::StopNotYetValid},
      {S::Reconnecting, E::AddressAssigned, A::KeepAddress},

      // A run that is being stopped, suspended or is over acts on nothing its daemon still says.
      {S::Disconnecting, E::TunnelUp, A::None},
      {S::Disconnecting, E::Restarting, A::None},
      {S::Disconnecting, E::AuthenticationFailed, A::None},
      {S::Disconnecting, E::CertificateExpired, A::None},
      {S::Disconnecting, E::CertificateNotYetValid, A::None},
      {S::Disconnecting, E::AddressAssigned, A::None},

      {S::Suspending, E::TunnelUp, A::None},
      {S::Suspending, E::Restarting, A::None},
      {S::Suspending, E::AuthenticationFailed, A::None},
      {S::Suspending, E::CertificateExpired, A::None},
      {S::Suspending, E::CertificateNotYetValid, A::None},
      {S::Suspending, E::AddressAssigned, A::None},

      {S::Suspended, E::TunnelUp, A::None},
      {S::Suspended, E::Restarting, A::None},
      {S::Suspended, E::AuthenticationFailed, A::None},
      {S::Suspended, E::CertificateExpired, A::None},
      {S::Suspended, E::CertificateNotYetValid, A::None},
      {S::Suspended, E::AddressAssigned, A::None},
  };
  for (const auto& row : rows) {
    // The message gives state and event as numbers, which identify the failing row, since the
    // table has no names.
    EXPECT_EQ(NextAction(row.state, row.event), row.action)
        << "state " << static_cast<int>(row.state) << ", event " << static_cast<int>(row.event);
  }
}

// A line is carried out in a fixed order: the tunnel first, so a line that both connects and names the
// address finds the run Connected when the address is kept.
TEST(RunEvents, ALineGivesItsEventsInOrder) {
  const struct {
    const char* line;
    // Tells whether an authentication failure in this line is to count. The same AUTH_FAILED line
    // gives one event when true and none when false; the verdict alone does not decide it.
    bool countedFailure;
    std::vector<E> events;
  } cases[] = {
      {"Tue Dec 15 10:00:00 2026 Initialization Sequence Completed", false, {E::TunnelUp}},
      {"Tue Dec 15 10:00:00 2026 AUTH: Received AUTH_FAILED control message", true, {E::AuthenticationFailed}},
      {"Tue Dec 15 10:00:00 2026 AUTH: Received AUTH_FAILED control message", false, {}},
      {"Tue Dec 15 10:00:00 2026 Notified TAP-Win32 driver to set a DHCP IP/netmask of 10.3.0.2/255.255.255.252",
       false,
       {E::AddressAssigned}},
      {"Tue Dec 15 10:00:00 2026 VERIFY ERROR: depth=0, error=certificate has expired: CN=office",
       false,
       {E::CertificateExpired}},
      {"Tue Dec 15 10:00:00 2026 an ordinary line", false, {}},
  };
  for (const auto& c : cases) {
    // The text that marks the tunnel as up is passed in rather than built into the reader, so the
    // first sample line must contain exactly this text.
    const ConnectingLineVerdict verdict = ReadConnectingLine(c.line, "Initialization Sequence Completed");
    const LineEvents events = ActiveLineEvents(verdict, c.countedFailure);
    // Copied into a vector so that number and order are compared at once; an ordinary line must
    // give an empty list.
    EXPECT_EQ(std::vector<E>(events.begin(), events.end()), c.events) << c.line;
  }
}

}  // namespace
}  // namespace corvix
