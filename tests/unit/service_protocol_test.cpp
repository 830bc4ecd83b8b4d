#include "service_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sign_in.h"

namespace corvix {
namespace {

using namespace std::string_literals;

// The fields of a startup message as the service reads them: each up to its NUL.
std::vector<std::u16string> FieldsOf(const std::u16string& message) {
  std::vector<std::u16string> fields;
  std::size_t start = 0;
  for (std::size_t end = message.find(u'\0'); end != std::u16string::npos; end = message.find(u'\0', start)) {
    fields.push_back(message.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, message.size()) << "the message ends with a NUL";
  return fields;
}

TEST(ServiceStartupMessage, HoldsFolderOptionsAndInputEachEndedByNul) {
  const std::u16string message =
      ServiceStartupMessage(u"C:\\Program Files\\OpenVPN\\config", u"--config \"work.ovpn\" --verb 3", u"pw\n");
  EXPECT_EQ(message, u"C:\\Program Files\\OpenVPN\\config\0--config \"work.ovpn\" --verb 3\0pw\n\0"s);
  // The service needs every field's NUL, an empty input's too.
  EXPECT_EQ(FieldsOf(ServiceStartupMessage(u"", u"", u"")), (std::vector<std::u16string>{u"", u"", u""}));
  // A NUL inside a field ends it there: nothing of it can become the options or the input.
  EXPECT_EQ(FieldsOf(ServiceStartupMessage(u"C:\\a\0--verb 11"s, u"--config x\0--up evil.bat"s, u"pw\0more"s)),
            (std::vector<std::u16string>{u"C:\\a", u"--config x", u"pw"}));
}

TEST(ServiceReply, ReadsWhatTheServiceSends) {
  const std::u16string approval =
      u"You have specified a config file location (C:\\Users\\ann\\vpn\\work.ovpn relative to C:\\Users\\ann\\vpn) "
      u"that requires admin approval. This error may be avoided by adding your account to the \"OpenVPN "
      u"Administrators\" group";
  const struct {
    std::u16string text;
    std::uint32_t code;
    std::uint32_t processId;
    std::u16string function;
    std::u16string message;
  } cases[] = {
      {u"0x00000000\n0x00001a2c\nProcess ID", 0, 0x1a2c, u"", u""},
      {u"0x00000000\n0xFFFFFFFC\nProcess ID", 0, 0xfffffffc, u"", u""},
      {u"0x00000000\r\n0x00000104\r\nProcess ID\r\n", 0, 0x104, u"", u""},
      {u"0x20000001\r\n" + approval + u"\r\n", 0x20000001, 0, approval, u""},
      {u"0x00000005\r\nCreateProcessAsUser\r\nAccess is denied.\r\n", 5, 0, u"CreateProcessAsUser",
       u"Access is denied."},
      {u"0x0000022a\r\nToo many concurrent clients\r\nThis operation returned because the timeout period "
       u"expired.\r\n",
       0x22a, 0, u"Too many concurrent clients", u"This operation returned because the timeout period expired."},
      {u"0x20000000\r\nOpenVPN exited with error: exit code = 1\r\n", kServiceDaemonExited, 0,
       u"OpenVPN exited with error: exit code = 1", u""},
      {u"0x20000001\nGetStartupData (timeout)\n", 0x20000001, 0, u"GetStartupData (timeout)", u""},
      // What it sends when it cannot even format its error.
      {u"0xffffffff\nFormatMessage failed\nCould not return result", 0xffffffff, 0, u"FormatMessage failed",
       u"Could not return result"},
      // A system text of more than one line keeps its inner line ends.
      {u"0x00000002\r\nCreateFile\r\nFirst line.\r\nSecond line.\r\n", 2, 0, u"CreateFile",
       u"First line.\r\nSecond line."},
  };
  for (const auto& c : cases) {
    const std::optional<ServiceReply> reply = ParseServiceReply(c.text);
    ASSERT_TRUE(reply.has_value()) << ToUtf8(c.text);
    EXPECT_EQ(reply->code, c.code) << ToUtf8(c.text);
    EXPECT_EQ(reply->processId, c.processId) << ToUtf8(c.text);
    EXPECT_EQ(reply->function, c.function) << ToUtf8(c.text);
    EXPECT_EQ(reply->message, c.message) << ToUtf8(c.text);
  }
}

TEST(ServiceReply, AnythingWithoutTheServicesFormMeansNothing) {
  const std::u16string cases[] = {
      u"",
      u"0x00000000",
      u"0x00000000\n",
      u"0x00000000\n0x00001a2c",                     // no label
      u"0x00000000\n0x00001a2c\n",                   // empty label
      u"0x00000000\n0x00001a2c\nProcess Id",         // not its label
      u"0x00000000\n0x00001a2c\nProcess ID\nx",      // more after it
      u"0x00000000\n0x00001a2c\n\nProcess ID",       // a line before it
      u"0x00000000\n0x00000000\nProcess ID",         // no process has id 0
      u"0x00000000\n0x1a2c\nProcess ID",             // too few digits
      u"0x00000000\n0x000001a2c\nProcess ID",        // too many
      u"0x00000000\n6700\nProcess ID",               // decimal
      u"0x00000000\nCreateFile\nAccess is denied.",  // success with a failure's lines
      u"0x0000000\n0x00001a2c\nProcess ID",
      u"0x000000000\n0x00001a2c\nProcess ID",
      u"0X00000000\n0x00001a2c\nProcess ID",
      u"00000000\n0x00001a2c\nProcess ID",
      u" 0x00000000\n0x00001a2c\nProcess ID",
      u"0x0000000g\nCreateFile\nAccess is denied.",
      u"0x-0000005\nCreateFile\nAccess is denied.",
      u"0x00000005\nCreateFile",  // cut short
      u"0x00000005\r\nCreateFile\r",
      u"0x00000005\n\nAccess is denied.",  // no step named
      u"0x00000005\r\n\r\n\r\n",
      u"0x00000000\n0x00001a2c\nProcess ID\0"s,  // NUL inside
      u"0x00000005\nCreate\0File\nAccess is denied."s,
      u"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
      std::u16string(70000, u'0'),
      u"0x00000005\n" + std::u16string(70000, u'\n'),
  };
  for (const std::u16string& text : cases) {
    EXPECT_FALSE(ParseServiceReply(text).has_value()) << ToUtf8(text.substr(0, 80));
  }
}

TEST(ServiceReply, FailureTextIsTheServicesOwnWords) {
  const struct {
    std::u16string text;
    std::u16string shown;
  } cases[] = {
      {u"0x00000005\r\nCreateProcessAsUser\r\nAccess is denied.\r\n", u"CreateProcessAsUser: Access is denied."},
      {u"0x20000001\r\nYou have specified an option (--up) that may be used only with admin approval.\r\n",
       u"You have specified an option (--up) that may be used only with admin approval."},
      {u"0x20000000\r\nOpenVPN exited with error: exit code = 1\r\n", u"OpenVPN exited with error: exit code = 1"},
      {u"0x00000002\r\nCreateFile\r\nFirst line.\r\nSecond line.\r\n", u"CreateFile: First line.\r\nSecond line."},
  };
  for (const auto& c : cases) {
    const std::optional<ServiceReply> reply = ParseServiceReply(c.text);
    ASSERT_TRUE(reply.has_value()) << ToUtf8(c.text);
    EXPECT_EQ(ServiceFailureText(*reply), c.shown) << ToUtf8(c.text);
  }
  // A reply made by hand with line ends at its ends shows none of them.
  ServiceReply made;
  made.code = 5;
  made.function = u"\r\nCreateFile\r\n";
  made.message = u"Access is denied.\r\n";
  EXPECT_EQ(ServiceFailureText(made), u"CreateFile: Access is denied.");
}

}  // namespace
}  // namespace corvix
