// The daemon's management channel with the stand-in playing today's daemon: the channel's password on the
// daemon's input, the daemon held until the channel releases it, traffic in the window and through
// --command stats, the tunnel's address from the channel, a server's text question while the sign-in is
// pending, and every way the channel can fail to be there.
#include <string>
#include <vector>

#include "command_caller.h"
#include "e2e_fixture.h"
#include "prompt_dialog.h"

namespace e2e {
namespace {

constexpr const char* kVersionLine = kTodaysVersionScript;
constexpr const char* kConnected = kConnectedScript;
constexpr const char* kChannelMissing = "Management channel could not be opened:\nno traffic shown, no text questions.";

class ManagementTest : public E2eTest {
 protected:
  // "NAME RECEIVED SENT" of --command stats, as numbers; nullopt when the line is not of that form.
  std::optional<std::pair<unsigned long long, unsigned long long>> Stats(const std::string& file) {
    const CallerResult result = RunCommand(install_.ProgramPath(), "stats " + file);
    if (result.exitCode != 0u) return std::nullopt;
    unsigned long long received = 0;
    unsigned long long sent = 0;
    char name[64] = {};
    if (sscanf(result.output.c_str(), "%63s %llu %llu", name, &received, &sent) != 3 || file != name) {
      return std::nullopt;
    }
    return std::make_pair(received, sent);
  }

  // The commands the program sent over the channel, in order.
  std::vector<std::string> Commands(const std::string& file) const {
    return install_.RecordValues(file, "management-command");
  }
};

// The daemon asks for the channel's password first; the program answers it with a fresh one, connects
// as the daemon listens (whether or not it says so, as at verb 1), releases the daemon's hold, and shows
// what the run carries. No address line is printed: the channel's is taken. The password is in no log and
// no window.
TEST_F(ManagementTest, TheChannelShowsTrafficAndTheTunnelAddress) {
  install_.WriteConfig("a.ovpn", std::string("client\n#fake management\n") + kVersionLine +
                                     "#fake mgmt >STATE:1765880000,ASSIGN_IP,,10.8.0.6,,,,,fd00::1000\n" + kConnected +
                                     "#fake wait\n");
  install_.WriteConfig("b.ovpn",
                       std::string("client\n#fake management quiet\n") + kVersionLine + kConnected + "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  EXPECT_EQ(Stats("a.ovpn"), std::make_pair(0ull, 0ull)) << "a configuration without a run";
  EXPECT_EQ(RunCommand(install_.ProgramPath(), "stats nosuch.ovpn").exitCode, 2u);
  EXPECT_EQ(RunCommand(install_.ProgramPath(), "stats").exitCode, 1u);
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "management-password", 1));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "management-password").front(), "48 hex");
  ASSERT_TRUE(WaitUntil([&] { return Commands("a.ovpn").size() >= 5; })) << ErrorSummary();
  EXPECT_EQ(Commands("a.ovpn"),
            (std::vector<std::string>{"bytecount 2", "state on", "state", "hold off", "hold release"}));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "management"), std::vector<std::string>{"hold released"});

  // The stand-in's counters grow by 150000 and 40000 bytes at each report.
  ASSERT_TRUE(WaitUntil([&] {
    const auto stats = Stats("a.ovpn");
    return stats && stats->first >= 300000 && stats->second >= 80000;
  })) << ErrorSummary();
  const auto first = Stats("a.ovpn");
  ASSERT_TRUE(WaitUntil([&] {
    const auto later = Stats("a.ovpn");
    return later && first && later->first > first->first;
  }));
  EXPECT_TRUE(WaitUntil([&] { return status.TrafficLine().find("Received: ") == 0; })) << status.TrafficLine();
  EXPECT_NE(status.TrafficLine().find("KB/s"), std::string::npos) << status.TrafficLine();

  // A second connection at the same time has its own channel and its own totals; its daemon never says
  // that it listens.
  ConnectAndWait(1, "b");
  ASSERT_TRUE(WaitForRecordLines("b.ovpn", "management-password", 1));
  EXPECT_EQ(install_.LogBytes("b").find("MANAGEMENT:"), std::string::npos);
  EXPECT_TRUE(WaitUntil([&] {
    const auto a = Stats("a.ovpn");
    const auto b = Stats("b.ovpn");
    return a && b && b->first > 0 && a->first > b->first;
  }));

  EXPECT_EQ(install_.LogBytes("a").find("Management Password"), std::string::npos);
  EXPECT_EQ(status.LogText().find("Management Password"), std::string::npos);

  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return Stats("a.ovpn") == std::make_pair(0ull, 0ull); }));
}

// However the channel fails, the connection itself goes on, no password reaches another program, and the
// window says when the channel could not be opened. A daemon still held for a channel that cannot be opened
// (another program took the daemon's port, or its one client's place) is started again without one.
TEST_F(ManagementTest, AConnectionWorksWhenTheChannelNeverOpensDropsOrIsTakenByAnother) {
  const struct {
    const char* name;
    const char* script;
    bool restarted;  // the run starts again without a channel
    bool missing;    // the window says that the channel could not be opened
    bool squatter;   // another program connected first
  } cases[] = {
      {"never opens", "#fake management silent\n", false, true, false},
      {"drops", "#fake management\n#fake mgmt-drop\n", false, false, false},
      {"another program has the port", "#fake management decoy\n", true, true, false},
      {"another program holds the daemon's one client place", "#fake management squatter\n", true, true, true},
  };
  unsigned index = 0;
  for (const auto& c : cases) {
    const std::string file = std::string(1, static_cast<char>('a' + index++)) + ".ovpn";
    install_.WriteConfig(file, std::string("client\n") + c.script + kVersionLine + kConnected + "#fake wait\n");
  }
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name(1, static_cast<char>('a' + index));
    const std::string file = name + ".ovpn";
    const StatusWindow status = Connect(index, name);
    EXPECT_TRUE(status.WaitForStateLine("Current State: Connected", kDeadline + kDeadline))
        << status.StateLine() << "; " << ErrorSummary();
    EXPECT_EQ(RunCommand(install_.ProgramPath(), "status " + file).output, file + " Connected\r\n");
    if (c.missing) {
      EXPECT_TRUE(WaitUntil([&] { return status.TrafficLine() == kChannelMissing; })) << status.TrafficLine();
    } else {
      EXPECT_TRUE(WaitForRecordLines(file, "management", 2)) << ErrorSummary();  // released, then dropped
      EXPECT_EQ(status.TrafficLine(), "");
    }
    if (c.restarted) {
      const std::vector<std::string> cmdlines = install_.RecordValues(file, "cmdline");
      ASSERT_EQ(cmdlines.size(), 2u);
      EXPECT_NE(cmdlines.front().find("--management-hold"), std::string::npos);
      EXPECT_EQ(cmdlines.back().find("--management"), std::string::npos);
      // Without the channel the server is told of no text questions, nor, at verb 1, of a sign-in page.
      EXPECT_EQ(cmdlines.back().find("IV_SSO"), std::string::npos) << cmdlines.back();
      EXPECT_EQ(install_.RecordValues(file, "management").back(), "none");
      // A program that took the port may have been connected to (only a system that names the owner of a
      // listener tells it from the daemon's), but never got a byte.
      EXPECT_EQ(install_.RecordValues(file + ".decoy", "decoy-received"), std::vector<std::string>{});
      // The place holder's connection ended with the held daemon.
      if (c.squatter) {
        EXPECT_EQ(install_.RecordValues(file, "management"),
                  (std::vector<std::string>{"held until told to exit", "none"}));
        EXPECT_TRUE(WaitForRecordLines(file + ".squatter", "squatter", 2)) << "connected, then closed";
      }
    }
    ++index;
  }
}

// A server that holds the sign-in pending asks a question over the channel: it is shown in the sign-in
// dialog, and the answer goes back as the daemon's cr-response, in base64. Cancel and Exit end the run.
TEST_F(ManagementTest, AServersTextQuestionIsAnsweredOverTheChannel) {
  const struct {
    const char* name;
    const char* flags;
    bool echo;
    const char* action;  // "answer", "cancel", "exit"
  } cases[] = {
      {"shown as typed", "R,E", true, "answer"},
      {"masked", "R", false, "answer"},
      {"cancelled", "R", false, "cancel"},
      {"program ends while asking", "R,E", true, "exit"},
  };
  unsigned index = 0;
  for (const auto& c : cases) {
    const std::string file = std::string(1, static_cast<char>('a' + index++)) + ".ovpn";
    install_.WriteConfig(file, std::string("client\n#fake management\n") + kVersionLine +
                                   "#fake mgmt >INFOMSG:CR_TEXT:" + c.flags + ":Enter the code from your phone\n" +
                                   "#fake mgmt-await cr-response 60000\n" + kConnected + "#fake wait\n");
  }
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name(1, static_cast<char>('a' + index));
    const std::string file = name + ".ovpn";
    const unsigned disconnect = 400 + index;
    const StatusWindow status = Connect(index++, name);
    const PromptDialog question = PromptDialog::WaitFor(program_->Id(), kQuestionCaption, kDeadline);
    ASSERT_TRUE(question.Exists()) << ErrorSummary();
    EXPECT_EQ(question.Text(kQuestionText), L"Enter the code from your phone");
    EXPECT_EQ((question.Style(kQuestionEdit) & ES_PASSWORD) == 0, c.echo);
    const std::string action = c.action;
    if (action == "answer") {
      ASSERT_TRUE(question.SetText(kQuestionEdit, L"123456"));
      ASSERT_TRUE(question.Click(IDOK));
      EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
      EXPECT_EQ(Commands(file).back(), "cr-response MTIzNDU2");
      EXPECT_EQ(install_.LogBytes(name).find("123456"), std::string::npos);
      ASSERT_TRUE(Command(disconnect));
    } else if (action == "cancel") {
      ASSERT_TRUE(question.Click(IDCANCEL));
      EXPECT_TRUE(question.WaitUntilGone());
    } else {
      ASSERT_TRUE(Command(223));
      const auto confirm = boxes_.WaitForBox();  // "There are still active connections ..."
      ASSERT_TRUE(confirm.has_value()) << ErrorSummary();
      ASSERT_TRUE(MessageBoxWatcher::Press(*confirm, IDYES));
      EXPECT_TRUE(program_->WaitForExit().has_value()) << "the program did not end while its question was open";
    }
    ASSERT_TRUE(WaitForRecordLines(file, "exit", 1)) << ErrorSummary();
    if (action != "answer") {
      EXPECT_EQ(Commands(file).size(), 5u) << "no answer went over the channel";
    }
  }
}

}  // namespace
}  // namespace e2e
