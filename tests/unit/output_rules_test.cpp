/*
 * Checks how the daemon's output is turned into decisions. ReadConnectingLine gives a verdict on a
 * single line, AuthenticationFailureTally turns the verdicts of a run into a number of failed
 * attempts, and DecideRunEnd picks what happens once the output has ended. The tally remembers
 * earlier lines, so it must see them in order and each run needs a fresh one. Line and state rules
 * without such memory are checked row by row. The sample lines cover older and current wordings,
 * since both have to be understood.
 */
#include "output_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvix {
namespace {

// The caller chooses which text means connected. The same "Initialization Sequence Completed" line
// gives connected under the first marker and not under the second.
constexpr const char* kSequenceCompleted = "Initialization Sequence Completed";
constexpr const char* kArpFlush = "Successful ARP Flush";

// The address has three outcomes: nullopt when the line announces none, an empty string when the
// announcement breaks off before the address, and otherwise the address itself.
struct LineCase {
  std::string line;
  const char* marker;
  bool connected;
  bool authenticationFailure;
  bool certificateExpired;
  bool certificateNotYetValid;
  std::optional<std::string> assignedIp;
};

// The verdict's fields are independent, so each row states all of them. A rule that matches too
// widely then fails on the rows meant for another field.
TEST(ReadConnectingLine, RecognisesDaemonLines) {
  // Several rows exist to be refused. The marker must match in case, an expired CRL is not an
  // expired certificate, and "SIGTERM[soft,auth-failure]" only repeats a refusal that has a line
  // of its own. The "does not allow for correct decryption" line is no failure either, because the
  // summary "private key password verification failed" follows and is the one that counts. A line
  // with two known texts still sets its flag just once.
  const LineCase cases[] = {
      {"Thu Mar 05 14:07:12 2026 Initialization Sequence Completed", kSequenceCompleted, true, false, false, false,
       std::nullopt},
      {"Thu Mar 05 14:07:12 2026 Initialization Sequence Completed", kArpFlush, false, false, false, false,
       std::nullopt},
      {"Thu Mar 05 14:07:12 2026 Successful ARP Flush on interface [17] {8F3A}", kArpFlush, true, false, false, false,
       std::nullopt},
      {"Thu Mar 05 14:07:12 2026 initialization sequence completed", kSequenceCompleted, false, false, false, false,
       std::nullopt},
      {"Thu Mar 05 14:06:58 2026 TLS Error: Need PEM pass phrase for private key", kSequenceCompleted, false, true,
       false, false, std::nullopt},
      {"Thu Mar 05 14:06:58 2026 Cannot load private key file client.key: error:06065064:digital envelope "
       "routines:EVP_DecryptFinal:bad decrypt",
       kSequenceCompleted, false, true, false, false, std::nullopt},
      {"Thu Mar 05 14:06:58 2026 Error reading PKCS#12 file client.p12: error:23076071:PKCS12 "
       "routines:PKCS12_parse:mac verify failure",
       kSequenceCompleted, false, true, false, false, std::nullopt},
      {"Thu Mar 05 14:06:59 2026 AUTH: Received AUTH_FAILED control message", kSequenceCompleted, false, true, false,
       false, std::nullopt},
      {"Thu Mar 05 14:06:59 2026 ERROR: Auth username is empty", kSequenceCompleted, false, true, false, false,
       std::nullopt},
      {"EVP_DecryptFinal:bad decrypt and TLS Error: Need PEM pass phrase for private key", kSequenceCompleted, false,
       true, false, false, std::nullopt},
      {"Thu Mar 05 14:06:59 2026 VERIFY ERROR: depth=0, error=certificate has expired: CN=client", kSequenceCompleted,
       false, false, true, false, std::nullopt},
      {"Thu Mar 05 14:06:59 2026 VERIFY ERROR: depth=1, error=certificate is not yet valid: CN=ca", kSequenceCompleted,
       false, false, false, true, std::nullopt},
      {"Thu Mar 05 14:07:01 2026 Notified TAP-Win32 driver to set a DHCP IP/netmask of 10.8.0.6/255.255.255.252 on "
       "interface {8F3A} [DHCP-serv: 10.8.0.5, lease-time: 31536000]",
       kSequenceCompleted, false, false, false, false, "10.8.0.6"},
      {"Thu Mar 05 14:07:01 2026 Notified TAP-Win32 driver to set a DHCP IP", kSequenceCompleted, false, false, false,
       false, ""},
      {"Thu Mar 05 14:07:01 2026 TAP-WIN32 device [Local Area Connection 2] opened: \\\\.\\Global\\{8F3A}.tap",
       kSequenceCompleted, false, false, false, false, std::nullopt},
      // Today's daemon, exactly as it prints its lines.
      {"2026-12-15 21:55:16 Initialization Sequence Completed", kSequenceCompleted, true, false, false, false,
       std::nullopt},
      {"2026-12-15 21:55:16 AUTH: Received control message: AUTH_FAILED", kSequenceCompleted, false, true, false, false,
       std::nullopt},
      {"2026-12-15 21:55:16 AUTH: Received control message: AUTH_FAILED,Invalid username or password",
       kSequenceCompleted, false, true, false, false, std::nullopt},
      {"2026-12-15 21:55:16 AUTH: Received control message: AUTH_FAILED,TEMP[backoff 10s]: server busy",
       kSequenceCompleted, false, true, false, false, std::nullopt},
      {"2026-12-15 21:55:16 SIGTERM[soft,auth-failure] received, process exiting", kSequenceCompleted, false, false,
       false, false, std::nullopt},
      {"2026-12-15 21:55:16 AUTH: Received control message: PUSH_REPLY,route-gateway 10.8.0.1", kSequenceCompleted,
       false, false, false, false, std::nullopt},
      {"2026-12-15 21:55:16 tls_ctx_load_priv_file:587: PK - Given private key password does not allow for correct "
       "decryption",
       kSequenceCompleted, false, false, false, false, std::nullopt},
      {"2026-12-15 21:55:16 Error: private key password verification failed", kSequenceCompleted, false, true, false,
       false, std::nullopt},
      {"2026-12-15 21:55:16 Exiting due to fatal error", kSequenceCompleted, false, false, false, false, std::nullopt},
      {"2026-12-15 21:55:16 ERROR: Auth username is empty", kSequenceCompleted, false, true, false, false,
       std::nullopt},
      {"2026-12-15 21:55:16 VERIFY ERROR: depth=0, subject=CN=server, serial=01: The certificate validity has expired",
       kSequenceCompleted, false, false, true, false, std::nullopt},
      {"2026-12-15 21:55:16 VERIFY ERROR: depth=1, subject=CN=ca, serial=02: The certificate validity starts in the "
       "future",
       kSequenceCompleted, false, false, false, true, std::nullopt},
      {"2026-12-15 21:55:16 VERIFY ERROR: depth=0, subject=CN=server, serial=01: The CRL is expired",
       kSequenceCompleted, false, false, false, false, std::nullopt},
      {"2026-12-15 21:55:16 Notified TAP-Windows driver to set a DHCP IP/netmask of 10.8.0.6/255.255.255.0 on "
       "interface {8F3A} [DHCP-serv: 10.8.0.254, lease-time: 31536000]",
       kSequenceCompleted, false, false, false, false, "10.8.0.6"},
  };
  for (const LineCase& c : cases) {
    const ConnectingLineVerdict verdict = ReadConnectingLine(c.line, c.marker);
    EXPECT_EQ(verdict.connected, c.connected) << c.line;
    EXPECT_EQ(verdict.authenticationFailure, c.authenticationFailure) << c.line;
    EXPECT_EQ(verdict.certificateExpired, c.certificateExpired) << c.line;
    EXPECT_EQ(verdict.certificateNotYetValid, c.certificateNotYetValid) << c.line;
    // Compares optionals, so an empty address and no address at all are different results here.
    EXPECT_EQ(verdict.assignedIp, c.assignedIp) << c.line;
  }
}

TEST(ExtractAssignedIp, TakesAtMostFifteenCharactersAtTheFixedOffset) {
  // The row with TAP-Windows is two characters longer than the one with TAP-Win32, and lines come
  // with or without a time stamp. The address must therefore be found from the announcement and
  // its own wording, not from a fixed column of the line.
  const std::string text = "Notified TAP-Win32 driver to set a DHCP IP/netmask of ";
  // Fifteen characters is the longest dotted IPv4 address, such as 192.168.100.200. The text ends
  // earlier at a slash, a blank or the end of the line. It is not checked to be an address: of
  // nineteen digits the first fifteen come back. A missing announcement and one cut short both
  // give an empty string, so callers who must tell them apart need the optional in the verdict.
  const struct {
    std::string line;
    std::string ip;
  } cases[] = {
      {"Thu Mar 05 14:07:01 2026 " + text + "10.8.0.6/255.255.255.252 on interface", "10.8.0.6"},
      {text + "192.168.100.200/255.255.255.0", "192.168.100.200"},
      {text + "10.8.0.6 lease", "10.8.0.6"},
      {text + "1234567890123456789", "123456789012345"},
      {text + "10.8", "10.8"},
      {text, ""},
      {"Notified TAP-Win32 driver to set a DHCP IP", ""},
      {"no address announced here", ""},
      {"2026-12-15 21:55:16 Notified TAP-Windows driver to set a DHCP IP/netmask of 10.8.0.6/255.255.255.0",
       "10.8.0.6"},
      {"Notified TAP-Windows driver to set a DHCP IP/netmask of 192.168.100.200 on", "192.168.100.200"},
      {"Notified TAP-Windows driver to set a DHCP IP/netmask of ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractAssignedIp(c.line), c.ip) << c.line;
  }
}

// The lines one run prints, in order, and how many failures the record counts for them.
TEST(AuthenticationFailureTally, CountsOneWrongPassPhraseOnce) {
  const std::string stamp = "2026-12-15 21:55:16 ";
  // This line names no cause. It closes an attempt whose cause may have been printed just before,
  // which is why counting both would double the failure.
  const std::string summary = stamp + "Error: private key password verification failed";
  const std::string refusal = stamp + "AUTH: Received control message: AUTH_FAILED";
  const std::string oldReason =
      "Cannot load private key file client.key: error:06065064:digital envelope routines:EVP_DecryptFinal:bad decrypt";
  // Order decides. A reason followed by the summary is one failure, but a summary followed by a
  // reason is two, because the reason then belongs to a new attempt. Two reasons are two attempts,
  // while a repeated summary adds nothing. In the mbed TLS case the reason line is no failure by
  // itself, so the one failure has to come from the summary.
  const struct {
    const char* what;
    std::vector<std::string> lines;
    int failures;
  } cases[] = {
      {"mbed TLS reason, then the summary",
       {stamp + "tls_ctx_load_priv_file:587: PK - Given private key password does not allow for correct decryption",
        summary, stamp + "Exiting due to fatal error"},
       1},
      {"OpenSSL 3 reason, then the summary",
       {stamp + "OpenSSL: error:1C800064:Provider routines::bad decrypt", summary},
       1},
      {"a reason older daemons name, then the summary", {oldReason, summary}, 1},
      {"the summary before the reason", {summary, oldReason}, 2},
      {"two reasons", {oldReason, oldReason}, 2},
      {"a reason, the summary, a refused password", {oldReason, summary, refusal}, 2},
      {"two summaries of one attempt", {summary, summary}, 1},
      {"two refusals", {refusal, "AUTH: Received AUTH_FAILED control message"}, 2},
      {"a line with two texts", {"TLS Error: Need PEM pass phrase for private key; EVP_DecryptFinal:bad decrypt"}, 1},
  };
  for (const auto& c : cases) {
    // A tally left over from the case before could take this case's first summary for a repeat.
    AuthenticationFailureTally tally;
    int failures = 0;
    for (const std::string& line : c.lines) {
      // Count answers whether this line adds a failure, and the sum is kept here. Lines without a
      // failure are passed too, as a run would deliver them. No attempt number is given, so only
      // the lines themselves separate the attempts.
      if (tally.Count(ReadConnectingLine(line, kSequenceCompleted))) ++failures;
    }
    EXPECT_EQ(failures, c.failures) << c.what;
  }
}

// A daemon that asks again within its run (auth-retry interact) names each refusal on several lines and then
// asks again: each answered prompt begins a new attempt. `attempt` is the number of prompts answered before
// the line.
TEST(AuthenticationFailureTally, CountsOneFailurePerAttemptWhenTheDaemonAsksAgain) {
  const std::string stamp = "2026-12-15 21:55:16 ";
  const std::string keyNotLoaded = stamp + "Cannot load private key file [[INLINE]]";
  // The restart line names the cause once more. After a line that was already counted it must add
  // nothing, but where it is the only sign of the failure it has to count.
  const std::string keyRestart = stamp + "SIGUSR1[soft,private-key-password-failure] received, process restarting";
  const std::string refusal = stamp + "AUTH: Received control message: AUTH_FAILED";
  const std::string authRestart = stamp + "SIGUSR1[soft,auth-failure] received, process restarting";
  // Contains AUTH_FAILED like a real refusal, but the CRV1 part asks for a further code. It must
  // be told apart by what follows the comma.
  const std::string challenge =
      stamp + "AUTH: Received control message: AUTH_FAILED,CRV1:R,E:Zm9v:YWxpY2U=:Enter the code";
  // With prompts, a higher attempt number opens a new attempt, so the same pair of lines under 1
  // and then 2 gives two failures. At 0 the number never moves and the restart line has to end the
  // attempt: three pairs of refusal and restart give three. After a challenge the restart also
  // says auth-failure, which alone would count as one, so the tally has to remember the challenge
  // and let that restart pass; a refusal under attempt 2 then counts again.
  const struct {
    const char* what;
    std::vector<std::pair<unsigned, std::string>> lines;
    int failures;
  } cases[] = {
      {"a key that does not open, then the restart", {{1, keyNotLoaded}, {1, keyRestart}}, 1},
      {"two wrong pass phrases in one run",
       {{1, keyNotLoaded}, {1, keyRestart}, {2, keyNotLoaded}, {2, keyRestart}},
       2},
      {"a refused password, then the restart", {{1, refusal}, {1, authRestart}}, 1},
      {"the restart alone", {{1, authRestart}}, 1},
      {"a server's challenge is no failure", {{1, challenge}, {1, authRestart}}, 0},
      {"a wrong answer to the challenge", {{1, challenge}, {1, authRestart}, {2, refusal}, {2, authRestart}}, 1},
      // Secrets the daemon reads again from a file come with no prompt: each restart ends an attempt.
      {"a file's password refused three times",
       {{0, refusal}, {0, authRestart}, {0, refusal}, {0, authRestart}, {0, refusal}, {0, authRestart}},
       3},
      {"a file's pass phrase refused twice",
       {{0, keyNotLoaded}, {0, keyRestart}, {0, keyNotLoaded}, {0, keyRestart}},
       2},
      {"the restarts alone", {{0, authRestart}, {0, keyRestart}}, 2},
  };
  for (const auto& c : cases) {
    AuthenticationFailureTally tally;
    int failures = 0;
    for (const auto& [attempt, line] : c.lines) {
      // The attempt number goes in with every line, because the tally can only notice a new prompt
      // by comparing it with the number seen before.
      if (tally.Count(ReadConnectingLine(line, kSequenceCompleted), attempt)) ++failures;
    }
    EXPECT_EQ(failures, c.failures) << c.what;
  }
}

TEST(OutputLineTests, RouteAndRestartLines) {
  // A bare "route ADD" with nothing behind it is not a route line, and neither is the form that
  // calls route.exe. Of the two restart texts only the one that says the process is restarting
  // counts; the pause notice does not.
  const struct {
    std::string line;
    bool routeAdd;
    bool restarting;
  } cases[] = {
      {"Thu Mar 05 14:07:01 2026 route ADD 198.51.100.7 MASK 255.255.255.255 192.168.1.1", true, false},
      {"Thu Mar 05 14:07:01 2026 C:\\WINDOWS\\system32\\route.exe ADD 10.8.0.1 MASK 255.255.255.255 10.8.0.5", false,
       false},
      {"Thu Mar 05 14:07:01 2026 route ADD", false, false},
      {"Thu Mar 05 15:00:01 2026 SIGUSR1[soft,ping-restart] received, process restarting", false, true},
      {"Thu Mar 05 15:00:01 2026 Restart pause, 5 second(s)", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRouteAddLine(c.line), c.routeAdd) << c.line;
    EXPECT_EQ(IsRestartingLine(c.line), c.restarting) << c.line;
  }
}

TEST(DecideRunEnd, FollowsTheStateAtTheEndOfTheOutput) {
  using S = ConnectionState;
  // The state is looked at first. A connected run ends as Terminated whatever the other inputs
  // say, and a suspending one as Suspended even with a restart requested. The restart flag matters
  // while disconnecting, where it chooses between Restart and Closed. Failed attempts without
  // authFailed lead to no retry. The states already at rest, Disconnected and Suspended, give
  // Nothing, so the end of a run is not handled a second time.
  const struct {
    S state;
    bool authFailed;
    int failedAttempts;
    bool restart;
    RunEnd expected;
  } cases[] = {
      {S::Connected, false, 0, false, RunEnd::Terminated},
      {S::Connected, true, 0, true, RunEnd::Terminated},
      {S::Connecting, true, 1, true, RunEnd::RetryAuthentication},
      {S::Connecting, true, 2, true, RunEnd::RetryAuthentication},
      {S::Connecting, true, 3, true, RunEnd::FailedToConnect},
      {S::Connecting, false, 1, false, RunEnd::FailedToConnect},
      {S::Reconnecting, true, 1, true, RunEnd::RetryAuthentication},
      {S::Reconnecting, true, 3, true, RunEnd::FailedToReconnect},
      {S::Reconnecting, false, 0, false, RunEnd::FailedToReconnect},
      {S::Disconnecting, true, 1, true, RunEnd::Restart},
      {S::Disconnecting, false, 0, false, RunEnd::Closed},
      {S::Suspending, false, 0, true, RunEnd::Suspended},
      {S::Disconnected, true, 0, true, RunEnd::Nothing},
      {S::Suspended, false, 0, false, RunEnd::Nothing},
  };
  // The limit counts attempts already made: after 1 or 2 failures the user is asked again, after
  // the third the run ends as failed, to connect or to reconnect depending on the state.
  const int allowedAttempts = 3;
  for (const auto& c : cases) {
    EXPECT_EQ(DecideRunEnd(c.state, c.authFailed, c.failedAttempts, allowedAttempts, c.restart), c.expected)
        << "state " << static_cast<int>(c.state) << ", attempts " << c.failedAttempts;
  }
}

}  // namespace
}  // namespace corvix
