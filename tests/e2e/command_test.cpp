// "--command VERB [NAME]": a second start hands one request to the running instance, prints the answer on
// its standard output and ends with the answer's exit code; it never becomes an instance itself.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "command_caller.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

const char* const kConnecting =
    "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
    "#fake print Tue Dec 15 10:00:01 2026 Initialization Sequence Completed\n"
    "#fake wait\n";
const char* const kUsageFirstLine = "Usage: corvixgui --command VERB [NAME]\r\n";
const char* const kRefused = "CorVix GUI refused the command: the connection is busy, or Service Only mode is on.\r\n";
const char* const kNotRunning = "CorVix GUI is not running.\r\n";
constexpr const char* kInstanceClass = "Quenta-GUI";

class CommandTest : public E2eTest {
 protected:
  CallerResult Run(const std::string& arguments) const { return RunCommand(install_.ProgramPath(), arguments); }

  // Runs `arguments` and checks the exit code and the whole output.
  void Expect(const std::string& arguments, DWORD exitCode, const std::string& output) const {
    const CallerResult result = Run(arguments);
    ASSERT_TRUE(result.exitCode.has_value()) << arguments << ": the caller did not end; " << ErrorSummary();
    EXPECT_EQ(*result.exitCode, exitCode) << arguments << ": " << result.output;
    EXPECT_EQ(result.output, output) << arguments;
  }

  // Asks `status` until the instance reports `word` for `name`.
  bool WaitForStatus(const std::string& name, const std::string& word) const {
    return WaitUntil([&] {
      const CallerResult result = Run("status " + name);
      return result.exitCode == 0u && result.output == name + " " + word + "\r\n";
    });
  }

  // Sends raw data as WM_COPYDATA to the instance, as any program on the desktop can, naming `sender`.
  LRESULT SendRaw(ULONG_PTR tag, const std::string& bytes, DWORD size, HWND sender = nullptr) const {
    COPYDATASTRUCT data = {tag, size, const_cast<char*>(bytes.data())};
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(program_->MainWindow(), WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                             reinterpret_cast<LPARAM>(&data), SMTO_BLOCK, 10000, &result)) {
      ADD_FAILURE() << "no answer to WM_COPYDATA";
    }
    return static_cast<LRESULT>(result);
  }

  bool NoInstanceWindow() const { return FindWindowA(kInstanceClass, nullptr) == nullptr; }
};

TEST_F(CommandTest, WithoutAnInstanceEndsWithThreeAndStartsNothing) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(NoInstanceWindow()) << "an instance of an earlier scenario is still running";
  Expect("connect a.ovpn", 3, kNotRunning);
  Expect("exit", 3, kNotRunning);
  EXPECT_TRUE(NoInstanceWindow()) << "the caller became an instance";
  EXPECT_TRUE(install_.Record("a.ovpn").empty()) << "a daemon was started";
}

// A window of a class of the program's in this driver (the instance's by default): one that answers every
// message as an unknown one, or one whose thread never takes its messages.
class StandIn {
 public:
  explicit StandIn(bool hung, const char* className = kInstanceClass) : hung_(hung), className_(className) {
    thread_ = std::thread([this] { Run(); });
    WaitUntil([this] { return ready_.load(); });
  }
  ~StandIn() { Release(); }

  HWND Window() const { return window_; }

  // Lets the thread go on; what was posted to a hung window is then still in its queue.
  void Release() {
    if (!thread_.joinable()) return;
    release_.store(true);
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  std::vector<MSG> Queued() const { return queued_; }

 private:
  void Run() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className_;
    RegisterClassExA(&windowClass);
    window_ = CreateWindowExA(0, className_, "OpenVPN", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
    ready_.store(true);
    if (hung_) {
      while (!release_.load()) Sleep(50);
      MSG message;
      while (PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) queued_.push_back(message);
    } else {
      MSG message;
      while (!release_.load() && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    }
    DestroyWindow(window_);
    window_ = nullptr;
    UnregisterClassA(className_, GetModuleHandleA(nullptr));
  }

  bool hung_;
  const char* className_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> release_{false};
  std::atomic<HWND> window_{nullptr};
  std::vector<MSG> queued_;
  std::thread thread_;
};

const char* const kNoAnswer = "CorVix GUI did not answer the command.\r\n";

// Neither a window that does not know the request nor a hung one is taken for a "done", nor hangs the caller.
TEST_F(CommandTest, AWindowThatDoesNotAnswerGivesFive) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(NoInstanceWindow()) << "an instance of an earlier scenario is still running";
  {
    const StandIn unknowing(false);
    Expect("exit", 5, kNoAnswer);
    Expect("status a.ovpn", 5, kNoAnswer);
  }
  {
    const StandIn hung(true);
    const CallerResult result = RunCommand(install_.ProgramPath(), "connect a.ovpn", 40s);
    ASSERT_TRUE(result.exitCode.has_value()) << "the caller hung with the instance";
    EXPECT_EQ(*result.exitCode, 5u);
    EXPECT_EQ(result.output, kNoAnswer);
  }
  EXPECT_TRUE(install_.Record("a.ovpn").empty());
}

struct UsageCase {
  const char* arguments;
};

// Malformed commands are refused before any instance is looked for; a running one is not disturbed.
TEST_F(CommandTest, AMalformedCommandPrintsTheUsageAndEndsWithOne) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const UsageCase cases[] = {{""},
                             {"start a.ovpn"},
                             {"connect"},
                             {"status"},
                             {"exit a.ovpn"},
                             {"disconnect_all a.ovpn"},
                             {"connect a.ovpn b.ovpn"},
                             {"Connect a.ovpn"}};
  for (const UsageCase& c : cases) {
    const CallerResult result = Run(c.arguments);
    ASSERT_TRUE(result.exitCode.has_value()) << c.arguments << "; " << ErrorSummary();
    EXPECT_EQ(*result.exitCode, 1u) << c.arguments;
    EXPECT_TRUE(StartsWith(result.output, kUsageFirstLine)) << c.arguments << ": " << result.output;
    for (const char* verb :
         {"connect NAME", "disconnect NAME", "reconnect NAME", "disconnect_all", "status NAME", "exit"}) {
      EXPECT_NE(result.output.find(verb), std::string::npos) << "the usage does not name " << verb;
    }
  }
  EXPECT_TRUE(install_.Record("a.ovpn").empty());
  EXPECT_TRUE(program_->Running());
}

TEST_F(CommandTest, ConnectStatusReconnectAndDisconnectActLikeTheMenu) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Expect("status a.ovpn", 0, "a.ovpn Disconnected\r\n");
  // Disconnecting what is not connected changes nothing.
  Expect("disconnect a.ovpn", 0, "");

  Expect("connect a.ovpn", 0, "");
  const StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  Expect("status a.ovpn", 0, "a.ovpn Connected\r\n");
  // Names are matched as --connect matches them.
  Expect("status A.OVPN", 0, "A.OVPN Connected\r\n");
  Expect("connect a.ovpn", 4, kRefused);

  Expect("reconnect a.ovpn", 0, "");
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 2)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "exit").size(), 1u);
  EXPECT_TRUE(WaitForStatus("a.ovpn", "Connected"));
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);

  Expect("disconnect a.ovpn", 0, "");
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 2)) << ErrorSummary();
  EXPECT_TRUE(WaitForStatus("a.ovpn", "Disconnected"));
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 2u);
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

// The caller is answered before the start asks its question; a second connect meanwhile finds the record busy.
TEST_F(CommandTest, AConnectWaitingOnItsQuestionIsAnsweredAndASecondIsRefused) {
  install_.WriteConfig("a.ovpn", std::string("log a-daemon.log\n") + kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Expect("connect a.ovpn", 0, "");
  const MessageBoxSeen question =
      ExpectBox(kProgramCaption,
                "You have \"log\" or \"log-append\" in your CorVix config file. These options should not be used "
                "with CorVix GUI as they prevents CorVix GUI from reading the log output of CorVix which is necessary "
                "for correct operation of CorVix GUI. The log is always written to a logfile when CorVix GUI is beeing "
                "used anyway, so you should remove this option.\n\nDo you want to proceed connecting anyway?");
  ASSERT_NE(question.window, nullptr);
  Expect("connect a.ovpn", 4, kRefused);
  Expect("status a.ovpn", 0, "a.ovpn Connecting\r\n");
  EXPECT_TRUE(install_.Record("a.ovpn").empty());

  EXPECT_TRUE(MessageBoxWatcher::Press(question, IDYES));
  EXPECT_TRUE(WaitForStatus("a.ovpn", "Connected"));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

const char* const kLogOptionQuestion =
    "You have \"log\" or \"log-append\" in your CorVix config file. These options should not be used with CorVix "
    "GUI as they prevents CorVix GUI from reading the log output of CorVix which is necessary for correct "
    "operation of CorVix GUI. The log is always written to a logfile when CorVix GUI is beeing used anyway, so you "
    "should remove this option.\n\nDo you want to proceed connecting anyway?";

struct StartingCase {
  const char* request;
  int answer;           // to the start's question
  const char* settled;  // the state the start leaves
  int daemons;
};

// While a start waits on its question nothing may stop or restart it: the start may still end without a
// daemon. The request is refused, and the record ends in the state the start leaves, free for what follows.
TEST_F(CommandTest, StopsAndRestartsOfAConnectionStillStartingAreRefused) {
  install_.WriteConfig("a.ovpn", std::string("log a-daemon.log\n") + kConnecting);
  const StartingCase cases[] = {
      {"disconnect a.ovpn", IDNO, "Disconnected", 0},
      {"disconnect_all", IDNO, "Disconnected", 0},
      {"reconnect a.ovpn", IDYES, "Connected", 1},
  };
  for (const StartingCase& c : cases) {
    SCOPED_TRACE(c.request);
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    Expect("connect a.ovpn", 0, "");
    const MessageBoxSeen question = ExpectBox(kProgramCaption, kLogOptionQuestion);
    ASSERT_NE(question.window, nullptr);
    Expect(c.request, 4, kRefused);
    EXPECT_TRUE(MessageBoxWatcher::Press(question, c.answer));
    EXPECT_TRUE(WaitForStatus("a.ovpn", c.settled)) << ErrorSummary();
    ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
    EXPECT_TRUE(boxes_.OpenBoxes().empty()) << "the start asked again";
    EXPECT_EQ(CountDaemonsUnder(install_.Folder()), c.daemons);
    if (c.daemons == 0) {
      // Nothing is left over from the refused request: the next connect starts.
      Expect("connect a.ovpn", 0, "");
      AnswerBox(kProgramCaption, kLogOptionQuestion, IDNO);
      EXPECT_TRUE(WaitForStatus("a.ovpn", "Disconnected")) << ErrorSummary();
    }
    Expect("exit", 0, "");
    ASSERT_TRUE(program_->WaitForExit().has_value()) << ErrorSummary();
    EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  }
}

// A request for another connection that arrives while a start waits on its question is answered at once
// and carried out once that start is over, not inside it.
TEST_F(CommandTest, AConnectDuringAnotherStartsQuestionWaitsForThatStart) {
  install_.WriteConfig("a.ovpn", std::string("log a-daemon.log\n") + kConnecting);
  install_.WriteConfig("b.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Expect("connect a.ovpn", 0, "");
  const MessageBoxSeen question = ExpectBox(kProgramCaption, kLogOptionQuestion);
  ASSERT_NE(question.window, nullptr);
  Expect("connect b.ovpn", 0, "");
  Expect("status b.ovpn", 0, "b.ovpn Disconnected\r\n");
  EXPECT_TRUE(install_.Record("b.ovpn").empty()) << "b started inside a's start";

  EXPECT_TRUE(MessageBoxWatcher::Press(question, IDYES));
  EXPECT_TRUE(WaitForStatus("a.ovpn", "Connected")) << ErrorSummary();
  EXPECT_TRUE(WaitForStatus("b.ovpn", "Connected")) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("b.ovpn", "cmdline").size(), 1u);
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 2);
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

TEST_F(CommandTest, ReconnectOfAnIdleConnectionConnectsIt) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Expect("reconnect a.ovpn", 0, "");
  EXPECT_TRUE(WaitForStatus("a.ovpn", "Connected"));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
}

TEST_F(CommandTest, DisconnectAllStopsEveryConnection) {
  install_.WriteConfig("a.ovpn", kConnecting);
  install_.WriteConfig("b.ovpn", kConnecting);
  install_.WriteConfig("c.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Expect("connect a.ovpn", 0, "");
  Expect("connect b.ovpn", 0, "");
  ASSERT_TRUE(WaitForStatus("a.ovpn", "Connected") && WaitForStatus("b.ovpn", "Connected")) << ErrorSummary();

  Expect("disconnect_all", 0, "");
  EXPECT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1) && WaitForRecordLines("b.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  // The idle one was left alone: it still connects.
  Expect("status c.ovpn", 0, "c.ovpn Disconnected\r\n");
  Expect("connect c.ovpn", 0, "");
  EXPECT_TRUE(WaitForStatus("c.ovpn", "Connected"));
  EXPECT_TRUE(WaitForStatus("a.ovpn", "Disconnected"));
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

// No exit question: the connection is stopped as at any exit and the caller returns once the program has ended.
TEST_F(CommandTest, ExitEndsTheProgramWithoutAskingAndStopsItsConnections) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Expect("connect a.ovpn", 0, "");
  ASSERT_TRUE(WaitForStatus("a.ovpn", "Connected")) << ErrorSummary();

  Expect("exit", 0, "");
  EXPECT_FALSE(program_->Running()) << "the caller returned before the program had ended";
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, 0u);
  EXPECT_TRUE(boxes_.History().empty()) << "a question was asked";
  EXPECT_EQ(install_.RecordValues("a.ovpn", "exit").size(), 1u);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
}

// The instance still answers while it waits for its connections to end: a second exit changes nothing, and
// nothing new is started.
TEST_F(CommandTest, RequestsWhileTheProgramEndsStartNothingAndASecondExitIsHarmless) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:01 2026 Initialization Sequence Completed\n"
                       "#fake sleep 4000\n"
                       "#fake wait\n");
  install_.WriteConfig("b.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(status.Exists());

  CommandCaller first;
  ASSERT_TRUE(first.Start(install_.ProgramPath(), "exit"));
  ASSERT_TRUE(status.WaitForStateLine("Current State: Waiting for CorVix to terminate...")) << ErrorSummary();
  Expect("connect b.ovpn", 4, kRefused);
  Expect("exit", 0, "");
  EXPECT_EQ(first.Finish(), 0u) << first.Output();
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, 0u);
  EXPECT_TRUE(install_.Record("b.ovpn").empty());
  EXPECT_TRUE(boxes_.History().empty());
}

// An exit that arrives while a connect is still starting its daemon (before the window, the monitor, the
// 250 ms pause) leaves no daemon behind.
TEST_F(CommandTest, AnExitRightAfterAConnectLeavesNoDaemon) {
  install_.WriteConfig("a.ovpn", kConnecting);
  for (const DWORD pauseMs : {0u, 60u, 150u, 260u}) {
    SCOPED_TRACE(testing::Message() << pauseMs << " ms between the two");
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    Expect("connect a.ovpn", 0, "");
    Sleep(pauseMs);
    Expect("exit", 0, "");
    const auto exitCode = program_->WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
    EXPECT_EQ(*exitCode, 0u);
    EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }))
        << "a daemon outlived the program";
    EXPECT_TRUE(boxes_.History().empty()) << ErrorSummary();
    EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), install_.RecordValues("a.ovpn", "exit").size());
  }
}

TEST_F(CommandTest, TwoConnectsAtOnceStartOneDaemon) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  CommandCaller first;
  CommandCaller second;
  ASSERT_TRUE(first.Start(install_.ProgramPath(), "connect a.ovpn"));
  ASSERT_TRUE(second.Start(install_.ProgramPath(), "connect a.ovpn"));
  const std::optional<DWORD> firstCode = first.Finish();
  const std::optional<DWORD> secondCode = second.Finish();
  ASSERT_TRUE(firstCode.has_value() && secondCode.has_value()) << ErrorSummary();
  // Whichever came first connects; the other finds the record busy.
  EXPECT_EQ(std::min(*firstCode, *secondCode), 0u);
  EXPECT_EQ(std::max(*firstCode, *secondCode), 4u);
  ASSERT_TRUE(WaitForStatus("a.ovpn", "Connected")) << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

struct UnknownNameCase {
  const char* label;
  std::string arguments;
};

TEST_F(CommandTest, ANameOfNoConfigurationEndsWithTwo) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const std::string longName(300, 'n');
  const UnknownNameCase cases[] = {
      {"another name", "connect b.ovpn"},
      {"without its extension", "status a"},
      {"with a quote", "connect a\\\".ovpn"},
      {"of 300 characters", "disconnect " + longName},
      {"of 300 characters, status", "status " + longName},
  };
  for (const UnknownNameCase& c : cases) {
    const CallerResult result = Run(c.arguments);
    ASSERT_TRUE(result.exitCode.has_value()) << c.label << "; " << ErrorSummary();
    EXPECT_EQ(*result.exitCode, 2u) << c.label << ": " << result.output;
    EXPECT_TRUE(StartsWith(result.output, "Cannot find a config named: ")) << c.label << ": " << result.output;
  }
  EXPECT_EQ(Run("status " + longName).output, "Cannot find a config named: " + longName + "\r\n");
  EXPECT_EQ(Run("connect a\\\".ovpn").output, "Cannot find a config named: a\".ovpn\r\n");
  EXPECT_TRUE(program_->Running());
  Expect("status a.ovpn", 0, "a.ovpn Disconnected\r\n");
  EXPECT_TRUE(install_.Record("a.ovpn").empty());
}

struct RawCase {
  const char* label;
  ULONG_PTR tag;
  std::string bytes;
  DWORD size;
  LRESULT code;  // the exit code the answer carries; -1: not answered as a request
};

// What other programs may send: nothing malformed is acted on, and the instance goes on.
TEST_F(CommandTest, HostileDataIsRefusedAndTheInstanceGoesOn) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const std::string huge = "connect " + std::string(5000, 'a');
  const RawCase cases[] = {
      {"another tag", 0x1234, "connect a.ovpn", 14, -1},
      {"empty", 0x43565843, "", 0, 1},
      {"over the size", 0x43565843, huge, static_cast<DWORD>(huge.size()), 1},
      {"unknown verb", 0x43565843, "start a.ovpn", 12, 1},
      {"NUL inside the name", 0x43565843, std::string("connect a\0.ovpn", 15), 15, 2},
      {"NUL after the name", 0x43565843, std::string("connect a.ovpn\0", 15), 15, 2},
  };
  for (const RawCase& c : cases) {
    const LRESULT result = SendRaw(c.tag, c.bytes, c.size);
    if (c.code < 0) {
      EXPECT_EQ(result, 0) << c.label;
    } else {
      EXPECT_NE(result & ~LRESULT{0xFF}, 0) << c.label << ": not answered as a request";
      EXPECT_EQ(result & 0xFF, c.code) << c.label;
    }
  }
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_TRUE(install_.Record("a.ovpn").empty()) << "malformed data started a connection";
  EXPECT_TRUE(program_->Running());
  Expect("status a.ovpn", 0, "a.ovpn Disconnected\r\n");
}

// A stats request may name the reply window of a program that hangs: the instance posts the numbers there
// and answers at once, however many such requests come, and goes on answering everyone else.
TEST_F(CommandTest, AStatsReplyWindowOfAHungProgramDoesNotHoldTheInstance) {
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  StandIn hung(true, "CorvixGuiStatsReply");
  const std::string request = "stats a.ovpn";
  constexpr LRESULT kDone = 0;
  constexpr int kEach = 3;
  constexpr auto kMoment = 500ms;  // far below the 2 s a sent reply may wait
  std::atomic<int> slow{0};
  std::atomic<int> done{0};
  // Two callers at once, each asking a few times in a row.
  const auto ask = [&] {
    for (int i = 0; i < kEach; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const LRESULT result = SendRaw(0x43565843, request, static_cast<DWORD>(request.size()), hung.Window());
      if (std::chrono::steady_clock::now() - start > kMoment) slow.fetch_add(1);
      if ((result & 0xFF) == kDone && (result & ~LRESULT{0xFF}) != 0) done.fetch_add(1);
    }
  };
  std::thread other(ask);
  ask();
  other.join();
  EXPECT_EQ(slow.load(), 0) << "a request waited on the hung window";
  EXPECT_EQ(done.load(), 2 * kEach);
  // The instance still answers at once, and a caller of its own still gets its numbers.
  Expect("status a.ovpn", 0, "a.ovpn Disconnected\r\n");
  Expect("stats a.ovpn", 0, "a.ovpn 0 0\r\n");
  // Each request's numbers wait in the hung program's queue.
  hung.Release();
  const std::vector<MSG> queued = hung.Queued();
  const auto stats = std::count_if(queued.begin(), queued.end(), [](const MSG& message) {
    return message.message == WM_APP + 0x53 && message.wParam == 0 && message.lParam == 0;
  });
  EXPECT_EQ(stats, 2 * kEach);
}

TEST_F(CommandTest, ServiceOnlyModeRefusesConnectionCommands) {
  ResetSettings({{"enable_auto_connect", "0"}, {"service_only", "1"}});
  install_.WriteConfig("a.ovpn", kConnecting);
  ASSERT_TRUE(Launch());
  // No service is registered in this installation.
  AnswerBox(kProgramCaption, "Failed to open \"CorVIXService\"");
  ASSERT_NE(program_->WaitForMainWindow(), nullptr) << ErrorSummary();
  Expect("connect a.ovpn", 4, kRefused);
  Expect("reconnect a.ovpn", 4, kRefused);
  Expect("disconnect a.ovpn", 4, kRefused);
  Expect("disconnect_all", 4, kRefused);
  Expect("status a.ovpn", 0, "a.ovpn Disconnected\r\n");
  EXPECT_TRUE(install_.Record("a.ovpn").empty());
  Expect("exit", 0, "");
  EXPECT_TRUE(program_->WaitForExit().has_value());
}

}  // namespace
}  // namespace e2e
