// Automatic routing: the daemon's route lines, the repair once a second, the Auto Routing switch, the
// exclude list at connect and disconnect, and what a run that is over leaves behind. Every route command
// goes to the recording route.exe beside the program.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "command_caller.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

constexpr unsigned kAutoRoutingCommand = 226;

struct Routes {
  std::string server;
  std::string gateway;
  std::string tunnel;

  std::string ServerCommand() const { return "route ADD " + server + " MASK 255.255.255.255 " + gateway; }
  std::string DefaultCommand() const { return "route ADD 0.0.0.0 MASK 0.0.0.0 " + tunnel; }
  std::string ExcludeAdd(const std::string& host) const {
    return "route add " + host + " mask 255.255.255.255 " + gateway;
  }
};

const Routes kRoutesA = {"203.0.113.7", "192.168.1.1", "10.8.0.5"};
const Routes kRoutesB = {"198.51.100.20", "192.168.7.254", "10.9.0.1"};
const char* const kDeleteDefault = "route delete 0.0.0.0 mask 0.0.0.0";

std::string ExcludeDelete(const std::string& host) { return "route delete " + host + " mask 255.255.255.255"; }

const char* const kRefusedText =
    "Windows refused to change a route: that needs administrator rights, which this account does not have. Corvix "
    "GUI repairs no routes and adds no exclude routes until it is started again; your connections go on.";

// The system's text for `code` without its full stop and line end, as the system's route program quotes it.
std::string SystemText(DWORD code) {
  char text[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text - 1, nullptr);
  while (length > 0 && (static_cast<unsigned char>(text[length - 1]) <= ' ' || text[length - 1] == '.')) --length;
  return std::string(text, length);
}

// A daemon that prints its two route commands (as the real one does, after a time stamp) and then the
// connected marker; `after` follows (by default: wait for the exit event).
std::string RoutedConfig(const Routes& routes, const std::string& after = "#fake wait\n") {
  return "client\n"
         "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
         "#fake print Tue Dec 15 10:00:01 2026 " +
         routes.ServerCommand() +
         "\n"
         "#fake print Tue Dec 15 10:00:01 2026 " +
         routes.DefaultCommand() +
         "\n"
         "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n" +
         after;
}

class RoutingTest : public E2eTest {
 protected:
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const RouteCall& call : install_.RouteCalls()) commands.push_back(call.commandLine);
    return commands;
  }

  std::size_t CountOf(const std::string& command) const {
    const auto commands = Commands();
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
  }

  bool WaitForCount(const std::string& command, std::size_t count, Milliseconds deadline = kDeadline) const {
    return WaitUntil([&] { return CountOf(command) >= count; }, deadline);
  }

  // Nothing new is recorded for `quiet`.
  bool StaysQuiet(Milliseconds quiet) const {
    const std::size_t before = install_.RouteCalls().size();
    std::this_thread::sleep_for(quiet);
    return install_.RouteCalls().size() == before;
  }

  void WriteExcludeFile(const std::string& text) const {
    WriteWholeFile(install_.ConfigFolder() + "\\exclude.txt", text);
  }
};

std::string Listed(const std::vector<std::string>& commands) {
  std::string text;
  for (const std::string& command : commands) text += "\n  " + command;
  return text;
}

TEST_F(RoutingTest, RepairsEverySecondAddsAndDeletesExcludesAndObeysTheSwitch) {
  install_.WriteConfig("a.ovpn", RoutedConfig(kRoutesA));
  WriteExcludeFile("# hosts reached outside the tunnel\r\n\r\n   203.0.113.9  \r\nvpn.example.com\r\n198.51.100.4");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ConnectAndWait(0, "a");

  // The exclude entries go out at connect, through the gateway in front of the tunnel; the name is skipped.
  ASSERT_TRUE(WaitForCount(kRoutesA.ExcludeAdd("198.51.100.4"), 1)) << Listed(Commands());
  // The routes are never in this machine's table, so every check repairs both: server, delete, default.
  ASSERT_TRUE(WaitForCount(kRoutesA.DefaultCommand(), 2)) << Listed(Commands());
  const auto start = std::chrono::steady_clock::now();
  const std::size_t roundsBefore = CountOf(kRoutesA.ServerCommand());
  std::this_thread::sleep_for(5s);
  const std::size_t rounds = CountOf(kRoutesA.ServerCommand()) - roundsBefore;
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(rounds, 3u) << "in " << seconds << " s";
  EXPECT_LE(rounds, 7u) << "in " << seconds << " s";

  std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 2),
            (std::vector<std::string>{kRoutesA.ExcludeAdd("203.0.113.9"), kRoutesA.ExcludeAdd("198.51.100.4")}));
  for (std::size_t i = 2; i + 3 <= commands.size(); i += 3) {
    EXPECT_EQ(std::vector<std::string>(commands.begin() + i, commands.begin() + i + 3),
              (std::vector<std::string>{kRoutesA.ServerCommand(), kDeleteDefault, kRoutesA.DefaultCommand()}))
        << "round at " << i << ":" << Listed(commands);
  }
  for (const RouteCall& call : install_.RouteCalls()) EXPECT_TRUE(call.sawSystemRoot) << call.commandLine;

  // Auto Routing off: the check runs nothing more. The checks run beside the
  // main thread, so a command already running when the switch came may still
  // end first.
  ASSERT_TRUE(Command(kAutoRoutingCommand));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  ASSERT_TRUE(WaitUntil([&] { return StaysQuiet(1s); }, 5s)) << Listed(Commands());
  EXPECT_TRUE(StaysQuiet(3s)) << Listed(Commands());

  const std::size_t beforeDisconnect = install_.RouteCalls().size();
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  ASSERT_TRUE(WaitForCount(ExcludeDelete("198.51.100.4"), 1)) << Listed(Commands());
  commands = Commands();
  EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(beforeDisconnect), commands.end()),
            (std::vector<std::string>{ExcludeDelete("203.0.113.9"), ExcludeDelete("198.51.100.4")}));
  EXPECT_TRUE(StaysQuiet(2s)) << Listed(Commands());
}

// The connect step asks about an unreadable certificate before it adds the exclude routes; a Disconnect
// meanwhile ends the run, and no exclude route is added behind its clean-up.
TEST_F(RoutingTest, ADisconnectWhileTheConnectStepAsksLeavesNoExcludeRoute) {
  install_.WriteConfig("a.ovpn", "cert broken.crt\n" + RoutedConfig(kRoutesA));
  install_.RemoveCertificate("a.ovpn");
  WriteWholeFile(install_.ConfigFolder() + "\\broken.crt", "not a certificate");
  WriteExcludeFile("203.0.113.9\r\n198.51.100.4\r\n");
  const auto expectCertificateBox = [this] {
    const std::optional<MessageBoxSeen> box = boxes_.WaitForBox();
    EXPECT_TRUE(box.has_value()) << ErrorSummary();
    if (box) EXPECT_EQ(box->text.rfind("Could not open config file for reading: (", 0), 0u) << Describe(*box);
    return box.value_or(MessageBoxSeen{});
  };
  // The start-up reads the certificate too.
  ASSERT_TRUE(Launch());
  EXPECT_TRUE(MessageBoxWatcher::Press(expectCertificateBox(), IDOK));
  ASSERT_TRUE(program_->WaitForMainWindow()) << ErrorSummary();
  ASSERT_TRUE(Command(300));
  const MessageBoxSeen box = expectCertificateBox();
  ASSERT_NE(box.window, nullptr);

  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));
  const StatusWindow status = WaitForStatusWindow("a");
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  for (const char* host : {"203.0.113.9", "198.51.100.4"}) {
    EXPECT_EQ(CountOf(kRoutesA.ExcludeAdd(host)), CountOf(ExcludeDelete(host))) << host << ":" << Listed(Commands());
  }
}

TEST_F(RoutingTest, NothingOnceTheDaemonHasEndedByItself) {
  install_.WriteConfig("a.ovpn", RoutedConfig(kRoutesA, "#fake sleep 2500\n#fake exit 1\n"));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ConnectAndWait(0, "a");
  EXPECT_TRUE(WaitForCount(kRoutesA.DefaultCommand(), 1)) << Listed(Commands());
  AnswerBox(kProgramCaption, "Connection to a was terminated.");
  EXPECT_TRUE(StaysQuiet(3s)) << Listed(Commands());
}

TEST_F(RoutingTest, NoRouteLinesNoRouteCommands) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  WriteExcludeFile("203.0.113.9\r\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ConnectAndWait(0, "a");
  // No gateway is known, so not even the exclude entry is added.
  EXPECT_TRUE(StaysQuiet(3s)) << Listed(Commands());
  EXPECT_TRUE(Commands().empty()) << Listed(Commands());
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_TRUE(WaitForCount(ExcludeDelete("203.0.113.9"), 1));
  EXPECT_EQ(Commands(), std::vector<std::string>{ExcludeDelete("203.0.113.9")});
}

TEST_F(RoutingTest, WarnsAboutAFirstRouteLineWithoutMask) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:01 2026 route ADD 203.0.113.7 255.255.255.255 192.168.1.1\n"
                       "#fake print Tue Dec 15 10:00:01 2026 route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Connect(0, "a");
  AnswerBox("Warning", "Error. ParseVpnServerIpAndDefaultGateway. Can't find MASK");
  const StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << ErrorSummary();
  // Without a server address only the tunnel's default route is kept.
  ASSERT_TRUE(WaitForCount(kRoutesA.DefaultCommand(), 2)) << Listed(Commands());
  EXPECT_EQ(CountOf(kRoutesA.ServerCommand()), 0u);
  EXPECT_EQ(CountOf("route ADD 203.0.113.7 255.255.255.255 192.168.1.1"), 0u);
}

TEST_F(RoutingTest, TheLaterConnectionsRoutesAreKept) {
  install_.WriteConfig("a.ovpn", RoutedConfig(kRoutesA));
  install_.WriteConfig("b.ovpn", RoutedConfig(kRoutesB));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ConnectAndWait(0, "a");
  ASSERT_TRUE(WaitForCount(kRoutesA.DefaultCommand(), 1)) << Listed(Commands());
  ConnectAndWait(1, "b");
  ASSERT_TRUE(WaitForCount(kRoutesB.DefaultCommand(), 1)) << Listed(Commands());
  // Once b's check has run, a's commands are not run again.
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  const std::size_t aRounds = CountOf(kRoutesA.ServerCommand());
  const std::size_t bRounds = CountOf(kRoutesB.ServerCommand());
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(CountOf(kRoutesA.ServerCommand()), aRounds) << Listed(Commands());
  EXPECT_GE(CountOf(kRoutesB.ServerCommand()), bRounds + 2) << Listed(Commands());
  ASSERT_TRUE(Command(401));
  ASSERT_TRUE(WaitForRecordLines("b.ovpn", "exit", 1)) << ErrorSummary();
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
}

// A Disconnect pressed in the status window while a check is running its (slow) commands: the check runs
// nothing more once the stop has begun, and the exclude routes are deleted after its command in flight.
TEST_F(RoutingTest, DisconnectWhileACheckRuns) {
  install_.WriteConfig("a.ovpn", RoutedConfig(kRoutesA));
  WriteExcludeFile("203.0.113.9\r\n");
  WriteWholeFile(install_.Folder() + "\\route.delay", "400");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(WaitForCount(kRoutesA.ServerCommand(), 2)) << Listed(Commands());
  // The server command of the round has just ended; its delete and default commands are still to come.
  ASSERT_TRUE(status.Click(kDisconnectButton));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  ASSERT_TRUE(WaitForCount(ExcludeDelete("203.0.113.9"), 1)) << Listed(Commands());
  EXPECT_TRUE(StaysQuiet(2s)) << Listed(Commands());
  const std::vector<std::string> commands = Commands();
  EXPECT_EQ(commands.back(), ExcludeDelete("203.0.113.9")) << Listed(commands);
}

// A route program that hangs: the tray goes on answering, Disconnect still ends
// the daemon, and the command is ended at its time-out with a warning.
TEST_F(RoutingTest, AHangingRouteProgramFreezesNothing) {
  install_.WriteConfig("a.ovpn", RoutedConfig(kRoutesA));
  WriteWholeFile(install_.Folder() + "\\route.delay", "60000");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ConnectAndWait(0, "a");
  const auto started = [&] {
    const auto text = ReadWholeFile(install_.Folder() + "\\route.started");
    return text ? NonEmptyLines(*text).size() : 0u;
  };
  ASSERT_TRUE(WaitUntil([&] { return started() >= 1; })) << ErrorSummary();
  const auto hangStart = std::chrono::steady_clock::now();

  // The main window answers while the command hangs, and no second check piles
  // up behind it.
  for (int i = 0; i < 3; ++i) {
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutA(program_->MainWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result), 0)
        << "the tray does not answer, try " << i;
  }
  EXPECT_EQ(started(), 1u);

  const auto disconnect = std::chrono::steady_clock::now();
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  const auto seconds = [](auto from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  std::printf(
      "disconnect ended the daemon %.1f s after it was asked, %.1f s "
      "into the hang\n",
      seconds(disconnect), seconds(hangStart));
  AnswerBox("Warning", "A route command did not end within 10 seconds and was stopped:\n" + kRoutesA.ServerCommand());
  EXPECT_GE(seconds(hangStart), 9.0);
  EXPECT_TRUE(Commands().empty()) << Listed(Commands());
  EXPECT_EQ(started(), 1u);
}

// Exit while the connect step adds its exclude routes through a route program that hangs: the adds stop,
// the program answers requests all along, every exclude route is deleted and the caller sees the end.
TEST_F(RoutingTest, ExitWhileTheConnectStepAddsItsExcludeRoutesAnswersAndEnds) {
  const std::vector<std::string> hosts = {"203.0.113.9", "203.0.113.10", "203.0.113.11", "203.0.113.12"};
  install_.WriteConfig("a.ovpn", RoutedConfig(kRoutesA));
  install_.WriteConfig("b.ovpn", RoutedConfig(kRoutesB));
  std::string exclude;
  for (const std::string& host : hosts) exclude += host + "\r\n";
  WriteExcludeFile(exclude);
  WriteWholeFile(install_.Folder() + "\\route.delay", "60000 route add 203.0.113.");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(install_.Folder() + "\\route.started").has_value(); }))
      << ErrorSummary();

  CommandCaller exit;
  ASSERT_TRUE(exit.Start(install_.ProgramPath(), "exit"));
  // Once the end has begun, requests for the idle connection are refused; they are answered meanwhile.
  CallerResult answer;
  const auto ending = [&] {
    answer = RunCommand(install_.ProgramPath(), "disconnect b.ovpn");
    return answer.exitCode != 0u;
  };
  ASSERT_TRUE(WaitUntil(ending, 40s));
  EXPECT_EQ(answer.exitCode, 4u) << answer.output;
  EXPECT_EQ(exit.Finish(40s), 0u) << exit.Output();
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, 0u);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  for (const std::string& host : hosts) {
    EXPECT_EQ(CountOf(ExcludeDelete(host)), 1u) << host << Listed(Commands());
    if (host != hosts.front()) EXPECT_EQ(CountOf(kRoutesA.ExcludeAdd(host)), 0u) << host << Listed(Commands());
  }
  EXPECT_TRUE(boxes_.History().empty()) << ErrorSummary();
}

// A standard user's route program: the system refuses every change. The user is told once, plainly; no
// repair or exclude addition is tried again, neither in this run nor in the next; the deletes at disconnect
// still go out, refused without a further word.
TEST_F(RoutingTest, ARefusalForLackOfRightsIsToldOnceAndNotTriedAgain) {
  const std::vector<std::string> hosts = {"203.0.113.9", "198.51.100.4"};
  install_.WriteConfig("a.ovpn", RoutedConfig(kRoutesA));
  WriteExcludeFile(hosts[0] + "\r\n" + hosts[1] + "\r\n");
  const std::string refusal = SystemText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(refusal.empty());
  WriteWholeFile(install_.Folder() + "\\route.refuse", "The route addition failed: " + refusal + ".\r\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow first = ConnectAndWait(0, "a");
  // The connect step's first exclude route and the first check race; whichever runs first is refused, and
  // the other runs nothing.
  AnswerBox("Warning", kRefusedText);
  EXPECT_TRUE(StaysQuiet(3s)) << Listed(Commands());
  ASSERT_EQ(Commands().size(), 1u) << Listed(Commands());

  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  ASSERT_TRUE(WaitForCount(ExcludeDelete(hosts[1]), 1)) << Listed(Commands());
  ASSERT_TRUE(WaitUntil([&] { return !first.Exists(); })) << ErrorSummary();

  ConnectAndWait(0, "a");
  EXPECT_TRUE(StaysQuiet(3s)) << Listed(Commands());
  std::vector<std::string> commands = Commands();
  ASSERT_EQ(commands.size(), 3u) << Listed(commands);
  EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.end()),
            (std::vector<std::string>{ExcludeDelete(hosts[0]), ExcludeDelete(hosts[1])}));
  EXPECT_EQ(boxes_.History().size(), 1u) << ErrorSummary();
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
}

}  // namespace
}  // namespace e2e
