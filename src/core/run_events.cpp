/*
 * Decides what a line of daemon output leads to, without touching the record: ActiveLineEvents
 * turns a verdict into events, and NextAction maps each event and the record's state to one
 * action.
 */
#include "run_events.h"

namespace corvix {

RunAction NextAction(ConnectionState state, RunEvent event) {
  using S = ConnectionState;
  // Connected is left out on purpose of this test: failure, certificate and address events then
  // give None, and only Restarting has an effect.
  const bool active = state == S::Connecting || state == S::Reconnecting;
  switch (event) {
    case RunEvent::TunnelUp:
      if (state == S::Connecting) return RunAction::ConnectStep;
      if (state == S::Reconnecting) return RunAction::Reconnected;
      return RunAction::None;
    case RunEvent::Restarting:
      return state == S::Connected ? RunAction::EnterReconnecting : RunAction::None;
    case RunEvent::AuthenticationFailed:
      return active ? RunAction::CountFailure : RunAction::None;
    case RunEvent::CertificateExpired:
      return active ? RunAction::StopExpired : RunAction::None;
    case RunEvent::CertificateNotYetValid:
      return active ? RunAction::StopNotYetValid : RunAction::None;
    case RunEvent::AddressAssigned:
      return active ? RunAction::KeepAddress : RunAction::None;
  }
  return RunAction::None;
}

// One line can yield several events, at most five here, within the six places of LineEvents. The
// tunnel event comes first; a counted failure is passed in by the caller, not read from the
// verdict.
LineEvents ActiveLineEvents(const ConnectingLineVerdict& verdict, bool countedFailure) {
  LineEvents events;
  if (verdict.connected) events.Add(RunEvent::TunnelUp);
  if (countedFailure) events.Add(RunEvent::AuthenticationFailed);
  if (verdict.certificateExpired) events.Add(RunEvent::CertificateExpired);
  if (verdict.certificateNotYetValid) events.Add(RunEvent::CertificateNotYetValid);
  if (verdict.assignedIp) events.Add(RunEvent::AddressAssigned);
  return events;
}

}  // namespace corvix
