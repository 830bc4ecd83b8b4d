/*
 * Checks the texts the program looks up by number, first as loaded strings and then as shown in a
 * message box. The load test walks a table of number, capacity and expected text, in which a long
 * text comes back cut and a number without a text comes back empty. The box test calls
 * ShowMessageById while a MessageBoxWatcher is in place, then compares the recorded texts and
 * captions. Settings are reset before each test.
 */
#include "messages.h"

#include <gtest/gtest.h>

#include <string>

#include "win_test_support.h"

namespace corvix {
namespace {

using testing::MessageBoxWatcher;

// The expected text of message 1401. It is compared character for character, so a change to a tab,
// a space or a line end in the catalogue has to be made here as well.
const std::string kUsage =
    "--help\t\t\t: Show this message.\n"
    "--connect cnn \t\t: Connect to \"cnn\" at startup. (extension must be included)\n"
    "\t\t\t   Example: corvixgui --connect office.ovpn\n"
    "\n"
    "Options to override registry settings:\n"
    "--exe_path\t\t: Path to openvpn.exe.\n"
    "--config_dir\t\t: Path to dir to search for config files in.\n"
    "--ext_string\t\t: Extension on config files.\n"
    "--log_dir\t\t\t: Path to dir where log files will be saved.\n"
    "--priority_string\t\t: Priority string (See install.txt for more info).\n"
    "--append_string\t\t: 1=Append to log file. 0=Truncate logfile when connecting.\n"
    "--log_viewer\t\t: Path to log viewer.\n"
    "--editor\t\t\t: Path to config editor.\n"
    "--allow_edit\t\t: 1=Show Edit Config menu item.\n"
    "--allow_service\t\t: 1=Show Service control menu.\n"
    "--allow_password\t\t: 1=Show Change Password menu item.\n"
    "--allow_proxy\t\t: 1=Show Proxy Settings menu.\n"
    "--show_balloon\t\t: 0=Never, 1=At initial connect, 2=At every re-connect.\n"
    "--service_only\t\t: 1=Enable Service Only mode.\n"
    "--silent_connection\t\t: 1=Do not show the status dialog while connecting.\n"
    "--show_script_window\t: 0=Hide Script execution window, 1=Show it.\n"
    "--passphrase_attempts\t: Number of passphrase attempts to allow.\n"
    "--connectscript_timeout\t: Time to wait for connect script to finish.\n"
    "--disconnectscript_timeout\t: Time to wait for disconnect script to finish.\n"
    "--preconnectscript_timeout\t: Time to wait for preconnect script to finish.\n"
    "--stall_seconds\t\t: Seconds without data received before a connection shows as stalled (0=Off).\n"
    "--daemon_start\t\t: auto=Through the daemon's interactive service when it answers, service=Only through it, direct=Start the daemon itself.\n";

class MessageCatalogue : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetSettings(); }
};

// The capacity counts characters of the result: 5000 returns all of message 1401, while 999
// returns exactly its first 999. The blank at the end of message 1001 must survive loading.
TEST_F(MessageCatalogue, LoadsTextsUpToTheCapacity) {
  const struct {
    UINT id;
    std::size_t capacity;
    std::string text;
  } cases[] = {
      {1401, 5000, kUsage},
      {1401, 999, kUsage.substr(0, 999)},
      {1803, 999, "Error opening registry for reading (HKLM\\SOFTWARE\\CorVix).\n CorVix is probably not installed"},
      {1250, 999,
       "You have \"log\" or \"log-append\" in your CorVix config file. These options should not be used with CorVix "
       "GUI as they prevents CorVix GUI from reading the log output of CorVix which is necessary for correct "
       "operation of CorVix GUI. The log is always written to a logfile when CorVix GUI is beeing used anyway, so "
       "you should remove this option.\n\nDo you want to proceed connecting anyway?"},
      {1001, 127, "CorVix GUI "},
      {1015, 999, ""},  // a gap in the catalogue
      {4321, 999, ""},
  };
  // With a shorter text, substr(0, 999) would return all of it and the second case would pass
  // without any cut.
  ASSERT_GT(kUsage.size(), 999u);
  for (const auto& c : cases) {
    EXPECT_EQ(LoadMessageText(c.id, c.capacity), c.text) << "message " << c.id << ", capacity " << c.capacity;
  }
}

TEST_F(MessageCatalogue, MessageBoxShowsTheFormattedTextCutAt255Characters) {
  const std::string name(200, 'n');
  // The 41 characters before the name and the 200 of the name make 241, so a cut at 255 leaves 14
  // more: the shown text ends in "'. You cannot ".
  const std::string full = "There already exist a config file named '" + name +
                           "'. You cannot have multiple config files with the same name, even if they reside in "
                           "diffrent folders.";
  // Must exist before the first call, because a message box holds up its caller until it is
  // answered.
  MessageBoxWatcher watcher(IDOK);
  EXPECT_EQ(ShowMessageById(1251, {name}), IDOK);
  EXPECT_EQ(ShowMessageById(1805), IDOK);
  const auto boxes = watcher.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, full.substr(0, 255));
  EXPECT_EQ(boxes[0].caption, "Corvix GUI");
  EXPECT_EQ(boxes[1].text, "Registry value \"passphrase_attempts\" must be a number between 1 and 9.");
}

}  // namespace
}  // namespace corvix
