/*
 * Tests the text layer between the program and the daemon's management channel, in both
 * directions. Lines from the daemon go through the parsers for log lines, fatal messages,
 * questions and proxy requests, which return nullopt for a line they do not take. Answers go the
 * other way: a challenge response is built first, then quoted as one argument of a command. To
 * prove that quoting loses nothing, DaemonArguments splits the finished command as the daemon
 * would, and the pieces are compared with the values put in.
 */
#include "channel_requests.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace corvix {
namespace {

using namespace std::string_literals;
using Kind = ChannelRequest::Kind;

TEST(ChannelLogLine, ReadsTimeFlagsAndTextOfWhatLogOnAllSends) {
  const struct {
    std::string line;
    std::uint64_t time;
    std::string flags;
    std::string text;
  } cases[] = {
      {">LOG:1765880000,I,OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (OpenSSL)] [LZO] [LZ4] [PKCS11] [AEAD]", 1765880000,
       "I", "OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (OpenSSL)] [LZO] [LZ4] [PKCS11] [AEAD]"},
      {">LOG:1765880001,W,WARNING: this configuration may cache passwords in memory -- use the auth-nocache option "
       "to prevent this",
       1765880001, "W",
       "WARNING: this configuration may cache passwords in memory -- use the auth-nocache option to prevent this"},
      {">LOG:1765880002,N,TCP: connect to [AF_INET]127.0.0.1:1194 failed: Connection refused (fd=4,code=10061)",
       1765880002, "N", "TCP: connect to [AF_INET]127.0.0.1:1194 failed: Connection refused (fd=4,code=10061)"},
      {">LOG:1765880003,F,Exiting due to fatal error", 1765880003, "F", "Exiting due to fatal error"},
      {">LOG:1765880004,,MANAGEMENT: Client connected from [AF_INET]127.0.0.1:1234", 1765880004, "",
       "MANAGEMENT: Client connected from [AF_INET]127.0.0.1:1234"},
      {">LOG:1765880005,D,PUSH: Received control message: 'PUSH_REPLY,route 10.8.0.1,ping 10'", 1765880005, "D",
       "PUSH: Received control message: 'PUSH_REPLY,route 10.8.0.1,ping 10'"},
      {">LOG:0,I,", 0, "I", ""},
      {">LOG:18446744073709551615,I,x", UINT64_MAX, "I", "x"},
  };
  for (const auto& c : cases) {
    const std::optional<ChannelLogLine> log = ParseChannelLogLine(c.line);
    // ASSERT rather than EXPECT, because the next lines dereference the result.
    ASSERT_TRUE(log.has_value()) << c.line;
    EXPECT_EQ(log->time, c.time) << c.line;
    EXPECT_EQ(log->flags, c.flags) << c.line;
    EXPECT_EQ(log->text, c.text) << c.line;
  }
  // Each of these breaks one rule of the format: a missing field, a time that is not a plain
  // decimal number or does not fit 64 bits, flags that are lower case, hold a blank or run to 17
  // letters, or a different prefix. The 300 nines make sure that a number far too long is refused
  // and does not wrap round to a small one.
  const std::string refused[] = {
      ">LOG:",
      ">LOG:1765880000",
      ">LOG:1765880000,I",  // no text field
      ">LOG:,I,text",
      ">LOG:-1,I,text",
      ">LOG:17658x0000,I,text",
      ">LOG:18446744073709551616,I,text",  // one past the largest time
      ">LOG:" + std::string(300, '9') + ",I,text",
      ">LOG:1765880000,i,text",
      ">LOG:1765880000,I W,text",
      ">LOG:1765880000," + std::string(17, 'W') + ",text",
      "LOG:1765880000,I,text",
      ">LOGS:1765880000,I,text",
      ">INFO:OpenVPN Management Interface Version 5",
      "",
  };
  for (const std::string& line : refused) EXPECT_FALSE(ParseChannelLogLine(line).has_value()) << line.substr(0, 60);
}

TEST(ChannelFatal, TakesTheDaemonsLastWords) {
  EXPECT_EQ(ParseChannelFatal(">FATAL:Cannot open TUN/TAP dev null: No such file or directory"),
            "Cannot open TUN/TAP dev null: No such file or directory");
  // No text after the prefix is still a fatal message, so the result is an empty string and not
  // nullopt. Callers have to test for a value, not for text.
  EXPECT_EQ(ParseChannelFatal(">FATAL:"), "");
  EXPECT_FALSE(ParseChannelFatal("FATAL:x").has_value());
  EXPECT_FALSE(ParseChannelFatal(">LOG:1765880003,F,Exiting due to fatal error").has_value());
  // The colon belongs to the prefix; a check for ">FATAL" alone would take this line.
  EXPECT_FALSE(ParseChannelFatal(">FATALITY:x").has_value());
}

// One line and the request it must give. The defaults let a row leave out what its kind of
// question does not carry, and an omitted message is then expected to be empty.
struct RequestCase {
  std::string line;
  Kind kind;
  std::string type;
  std::string message = {};
  // Set only for a user name question whose line ends in an SC: part.
  std::optional<StaticChallenge> challenge = {};
};

// The prefix and the words after the quoted type together settle the kind. The type cannot simply
// end at the next quote: for 'Bob's card token' that would give "Bob" and leave words that match
// no form. The challenge text is all that follows the first comma after the number, so "Token,
// then press Enter" keeps its own comma.
TEST(ChannelRequest, ReadsTheDaemonsQuestions) {
  const RequestCase cases[] = {
      {">PASSWORD:Need 'Private Key' password", Kind::Password, "Private Key"},
      {">PASSWORD:Need 'Auth' username/password", Kind::UsernamePassword, "Auth"},
      {">PASSWORD:Need 'HTTP Proxy' username/password", Kind::UsernamePassword, "HTTP Proxy"},
      {">PASSWORD:Need 'Auth' username/password SC:1,Enter your one-time code", Kind::UsernamePassword, "Auth", "",
       StaticChallenge{"Enter your one-time code", true}},
      {">PASSWORD:Need 'Auth' username/password SC:0,Token, then press Enter", Kind::UsernamePassword, "Auth", "",
       StaticChallenge{"Token, then press Enter", false}},
      // Bit 0 asks for echo; other bits say how the answer is to be built.
      {">PASSWORD:Need 'Auth' username/password SC:3,Code", Kind::UsernamePassword, "Auth", "",
       StaticChallenge{"Code", true}},
      {">PASSWORD:Need 'Auth' username/password SC:2,Code", Kind::UsernamePassword, "Auth", "",
       StaticChallenge{"Code", false}},
      {">PASSWORD:Need 'Auth' username/password SC:1,", Kind::UsernamePassword, "Auth", "", StaticChallenge{"", true}},
      // A smart card's label may hold a quote.
      {">PASSWORD:Need 'Bob's card token' password", Kind::Password, "Bob's card token"},
      {">PASSWORD:Verification Failed: 'Private Key'", Kind::VerificationFailed, "Private Key"},
      {">PASSWORD:Verification Failed: 'Auth'", Kind::VerificationFailed, "Auth"},
      {">PASSWORD:Verification Failed: 'Auth' ['previous auth credentials failed']", Kind::VerificationFailed, "Auth"},
      {">NEED-OK:Need 'token-insertion-request' confirmation MSG:Please insert My Card token", Kind::NeedOk,
       "token-insertion-request", "Please insert My Card token"},
      {">NEED-OK:Need 'x' confirmation MSG:", Kind::NeedOk, "x", ""},
      {">NEED-STR:Need 'pkcs11-id-request' string MSG:Please specify PKCS#11 id to use", Kind::NeedString,
       "pkcs11-id-request", "Please specify PKCS#11 id to use"},
  };
  for (const RequestCase& c : cases) {
    const std::optional<ChannelRequest> request = ParseChannelRequest(c.line);
    ASSERT_TRUE(request.has_value()) << c.line;
    EXPECT_EQ(request->kind, c.kind) << c.line;
    EXPECT_EQ(request->type, c.type) << c.line;
    EXPECT_EQ(request->message, c.message) << c.line;
    // Both sides must agree on whether there is a challenge before either is dereferenced below.
    ASSERT_EQ(request->staticChallenge.has_value(), c.challenge.has_value()) << c.line;
    if (c.challenge) {
      EXPECT_EQ(request->staticChallenge->text, c.challenge->text) << c.line;
      // With SC:3, binary 11, bit 0 is set and echo is true; with SC:2, binary 10, it is clear and
      // echo is false.
      EXPECT_EQ(request->staticChallenge->echo, c.challenge->echo) << c.line;
    }
    // A static challenge comes with the question, a dynamic one with a refusal. The reason
    // 'previous auth credentials failed' is no challenge either and leaves this empty.
    EXPECT_FALSE(request->dynamic.has_value()) << c.line;
  }
}

// A damaged SC: part spoils the whole question; it is not passed on as a plain user name question
// with the challenge dropped. The type must be quoted, not empty, free of control characters and
// shorter than the 200 letters tried here. The Auth-Token lines share the >PASSWORD: prefix but
// ask nothing, so they give no request.
TEST(ChannelRequest, MalformedQuestionsAndTheAuthTokenMeanNothing) {
  // The entry with \0 needs its s suffix: without it the string would end at the NUL and test an
  // unfinished quote instead.
  const std::string cases[] = {
      ">PASSWORD:Auth-Token:U2IadNOvM01vb4ibck==",
      ">PASSWORD:Auth-Token:",
      ">PASSWORD:",
      ">PASSWORD:Need '' password",
      ">PASSWORD:Need 'Auth password",
      ">PASSWORD:Need Auth password",
      ">PASSWORD:Need 'Auth' passphrase",
      ">PASSWORD:Need 'Auth' password ",
      ">PASSWORD:Need 'Auth' username/password SC:",
      ">PASSWORD:Need 'Auth' username/password SC:1",
      ">PASSWORD:Need 'Auth' username/password SC:,Code",
      ">PASSWORD:Need 'Auth' username/password SC:x,Code",
      ">PASSWORD:Need 'Auth' username/password SC:-1,Code",
      ">PASSWORD:Need 'Auth' username/password SC:1234567890,Code",
      ">PASSWORD:Need 'Auth' username/password XX:1,Code",
      ">PASSWORD:Need 'Auth' username/passwordSC:1,Code",
      ">PASSWORD:Need '" + std::string(200, 'A') + "' password",
      ">PASSWORD:Need 'Au\rth' password",
      ">PASSWORD:Need 'Au\0th' password"s,
      ">PASSWORD:Verification Failed: 'Auth",
      ">PASSWORD:Verification Failed: ''",
      ">PASSWORD:Verification Failed: 'Auth' extra",
      ">PASSWORD:Verification Failed: 'Auth' ['CRV1:R:c3RhdGU=:Y3Ix:PIN'",
      ">PASSWORD:Verification Failed: 'Auth' [CRV1:R:c3RhdGU=:Y3Ix:PIN]",
      ">PASSWORD:Verification Failed: Auth",
      "PASSWORD:Need 'Auth' password",
      " >PASSWORD:Need 'Auth' password",
      ">NEED-OK:Need 'x' confirmation",
      ">NEED-OK:Need 'x' string MSG:y",
      ">NEED-OK:Need '' confirmation MSG:y",
      ">NEED-STR:Need 'x' confirmation MSG:y",
      ">NEED-STR:x",
      ">NEED-CERT:macosx-keychain:subject:o=OpenVPN-TEST",
      ">INFOMSG:CR_TEXT:R,E:Enter the code",
      "",
  };
  for (const std::string& line : cases) {
    EXPECT_FALSE(ParseChannelRequest(line).has_value()) << line.substr(0, 60);
  }
}

// The reason reads CRV1:flags:state:user name in base64:text. Among the flags, R asks for a
// response and E for echo. The text is everything after the fourth colon, so it may hold colons
// itself. Y3Ix decodes to cr1, while Y3I lacks its padding and Y3=x has padding before the end, so
// neither gives a user name.
TEST(ChannelRequest, ReadsTheServersDynamicChallengeFromTheRefusal) {
  const std::string refused = ">PASSWORD:Verification Failed: 'Auth' ['";
  const struct {
    std::string reason;
    // Whether a challenge is expected. The kind and type are checked in either case, since the
    // user must learn of the refusal even when its reason cannot be read.
    bool dynamic;
    bool echo = false, response = false;
    std::string state = {}, username = {}, text = {};
  } cases[] = {
      {"CRV1:R,E:Om01u7Fh4LrGBS7uh0SWmzwabUiGiW6l:Y3Ix:Please enter token PIN", true, true, true,
       "Om01u7Fh4LrGBS7uh0SWmzwabUiGiW6l", "cr1", "Please enter token PIN"},
      {"CRV1:R:c2Vzc2lvbi0x:YWxpY2VAZXhhbXBsZS5jb20=:Code: from 'the app']", true, false, true, "c2Vzc2lvbi0x",
       "alice@example.com", "Code: from 'the app']"},
      {"CRV1::s:Ym9i:", true, false, false, "s", "bob", ""},
      {"CRV1:R:s::PIN", true, false, true, "s", "", "PIN"},  // no user name given
      // A user name that is no base64, or that is no name, spoils only the challenge.
      {"CRV1:R:s:Y3I:PIN", false},
      {"CRV1:R:s:Y3I*:PIN", false},
      {"CRV1:R:s:Y3=x:PIN", false},
      {"CRV1:R:s:YQpi:PIN", false},  // "a\nb"
      {"CRV1:R:s:YQBi:PIN", false},  // "a\0b"
      {"CRV1:R::Y3Ix:PIN", false},   // no state
      {"CRV1:R:s\tt:Y3Ix:PIN", false},
      {"CRV1:R:s:Y3Ix", false},
      {"CRV1:R", false},
      {"crv1:R:s:Y3Ix:PIN", false},
      {"AUTH_FAILED,CRV1:R:s:Y3Ix:PIN", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // The closing mark is added after the reason, so the text "Code: from 'the app']" makes a line
    // that ends in ']']. The parser has to take off the last mark, not stop at the first.
    const std::string line = refused + c.reason + "']";
    const std::optional<ChannelRequest> request = ParseChannelRequest(line);
    ASSERT_TRUE(request.has_value()) << line;
    EXPECT_EQ(request->kind, Kind::VerificationFailed) << line;
    EXPECT_EQ(request->type, "Auth") << line;
    ASSERT_EQ(request->dynamic.has_value(), c.dynamic) << line;
    // Without a challenge there is nothing further to compare, and dynamic must not be
    // dereferenced.
    if (!c.dynamic) continue;
    EXPECT_EQ(request->dynamic->challenge.echo, c.echo) << line;
    EXPECT_EQ(request->dynamic->challenge.needsResponse, c.response) << line;
    EXPECT_EQ(request->dynamic->challenge.text, c.text) << line;
    EXPECT_EQ(request->dynamic->state, c.state) << line;
    EXPECT_EQ(request->dynamic->username, c.username) << line;
  }
}

// The entry number runs from 1 to 4294967295, the largest 32-bit value; 0 and 4294967296 are
// refused. The protocol must be UDP or TCP in capitals. The host has 1 to 255 characters without
// control characters, and its colons are kept, as in fd00::1.
TEST(ProxyRequest, ReadsTheConnectionEntryItsProtocolAndHost) {
  const struct {
    std::string line;
    bool valid;
    unsigned connection = 0;
    bool tcp = false;
    std::string host = {};
  } cases[] = {
      {">PROXY:1,UDP,vpn.example.com", true, 1, false, "vpn.example.com"},
      {">PROXY:2,TCP,127.0.0.1", true, 2, true, "127.0.0.1"},
      {">PROXY:3,TCP,fd00::1", true, 3, true, "fd00::1"},
      {">PROXY:4294967295,TCP,h", true, 4294967295u, true, "h"},
      {">PROXY:1,TCP," + std::string(255, 'h'), true, 1, true, std::string(255, 'h')},
      {">PROXY:0,UDP,h", false},
      {">PROXY:4294967296,TCP,h", false},
      {">PROXY:-1,TCP,h", false},
      {">PROXY:,UDP,h", false},
      {">PROXY:x,UDP,h", false},
      {">PROXY:1,udp,h", false},
      {">PROXY:1,SCTP,h", false},
      {">PROXY:1,TCP,", false},
      {">PROXY:1,TCP", false},
      {">PROXY:1", false},
      {">PROXY:1,TCP," + std::string(256, 'h'), false},
      {">PROXY:1,TCP,h\x01", false},
      {"PROXY:1,TCP,h", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const std::optional<ProxyRequest> request = ParseProxyRequest(c.line);
    // The line is cut for the message because some hosts here are 255 characters or longer.
    ASSERT_EQ(request.has_value(), c.valid) << c.line.substr(0, 60);
    if (!request) continue;
    EXPECT_EQ(request->connection, c.connection) << c.line;
    EXPECT_EQ(request->tcp, c.tcp) << c.line;
    EXPECT_EQ(request->host, c.host) << c.line;
  }
}

// The daemon's parser of a channel command's arguments, as written in its option parser: a backslash escapes
// a backslash, a double quote or a blank; double and single quotes group; nullopt where it refuses the line.
std::optional<std::vector<std::string>> DaemonArguments(const std::string& line) {
  // Where the reader stands: between arguments, or inside one that began with a double quote, a
  // single quote or neither. A closing quote ends the argument at once, so "a"b would be read as
  // two arguments.
  enum { Initial, Quoted, SingleQuoted, Unquoted } state = Initial;
  std::vector<std::string> arguments;
  std::string argument;
  bool backslash = false;
  // NUL counts as blank so that the end of the line can close an unquoted argument. The cast
  // matters for bytes from 0x80 up, such as those of a UTF-8 letter: where char is signed they
  // would reach isspace as negative numbers, which is undefined.
  const auto blank = [](char c) { return c == '\0' || std::isspace(static_cast<unsigned char>(c)); };
  // Runs one step past the last character, where the NUL read in its place ends an argument that
  // has no closing quote.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    const char in = i < line.size() ? line[i] : '\0';
    // 0 means that this character adds nothing to the argument, as with a quote that opens or
    // closes it or a blank between two arguments.
    char out = 0;
    // The backslash itself is dropped and only remembered, and the next character is then taken
    // literally. In "pa\"ss" the second quote therefore becomes text and does not close the
    // argument. Between single quotes a backslash is ordinary text.
    if (!backslash && in == '\\' && state != SingleQuoted) {
      backslash = true;
      continue;
    }
    bool done = false;
    if (state == Initial) {
      if (!blank(in)) {
        // Quotes open a group only at the start of an argument; within an unquoted word they are
        // plain characters.
        if (!backslash && in == '"') {
          state = Quoted;
        } else if (!backslash && in == '\'') {
          state = SingleQuoted;
        } else {
          out = in;
          state = Unquoted;
        }
      }
    } else if (state == Unquoted) {
      done = !backslash && blank(in);
      if (!done) out = in;
    } else if (state == Quoted) {
      done = !backslash && in == '"';
      if (!done) out = in;
    } else {
      done = in == '\'';
      if (!done) out = in;
    }
    if (done) {
      arguments.push_back(argument);
      argument.clear();
      state = Initial;
    }
    // Must come before the flag is cleared. An escaped letter refuses the whole line, so an
    // unquoted C:\dir fails at \d, which is why values need their backslashes doubled.
    if (backslash && out && !(out == '\\' || out == '"' || blank(out))) return std::nullopt;
    backslash = false;
    if (out) argument += out;
  }
  // The line ended inside a quoted argument, so the arguments already read do not count either.
  if (state == Quoted || state == SingleQuoted) return std::nullopt;
  return arguments;
}

// Calls the pair of functions in the order they need: ask for the length, provide the room, then
// write. The writer adds no zero byte, since the byte after its output must still be '#'. If it
// wrote too little, a '#' would be left in the result and the comparison would fail.
std::string Quoted(std::string_view value) {
  // One byte past the end shows whether the writer kept to its length.
  std::string out(QuotedArgumentLength(value) + 1, '#');
  WriteQuotedArgument(value, out.data());
  EXPECT_EQ(out.back(), '#') << value;
  out.pop_back();
  return out;
}

// The exact quoted form is compared first, then the value is read back through DaemonArguments.
// The first check alone would not show that the daemon understands the form, and the second would
// accept needless escapes.
TEST(ChannelArguments, QuotedValuesReachTheDaemonUnchanged) {
  const struct {
    std::string value;
    std::string quoted;
  } cases[] = {
      {"Auth", R"("Auth")"},
      {"", R"("")"},
      {R"(pa"ss)", R"("pa\"ss")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {R"(\")", R"("\\\"")"},
      {"a b 'c' #;", R"("a b 'c' #;")"},
      {"p\xc3\xa4ss\xe2\x82\xac", "\"p\xc3\xa4ss\xe2\x82\xac\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quoted(c.value), c.quoted);
    EXPECT_EQ(DaemonArguments("password \"Auth\" " + Quoted(c.value)),
              (std::vector<std::string>{"password", "Auth", c.value}))
        << c.value;
    // Here the argument before the value holds blanks and both kinds of quotes itself, so a slip
    // in its quoting would shift the border between the two.
    EXPECT_EQ(DaemonArguments("username " + Quoted("Bob's \"card\" token") + " " + Quoted(c.value)),
              (std::vector<std::string>{"username", "Bob's \"card\" token", c.value}))
        << c.value;
  }
  // Only a line end or a NUL cannot be one argument of a command line.
  EXPECT_TRUE(FitsChannelArgument(R"(any "thing" \ 'at' all)"));
  // Quoted, an empty value still arrives as an argument of its own, and a tab does not split the
  // one it stands in.
  EXPECT_TRUE(FitsChannelArgument(""));
  EXPECT_TRUE(FitsChannelArgument("tab\there"));
  EXPECT_FALSE(FitsChannelArgument("two\nlines"));
  EXPECT_FALSE(FitsChannelArgument("cr\r"));
  EXPECT_FALSE(FitsChannelArgument("nul\0inside"s));
}

// A static response is SCRV1 with password and answer each in base64; a dynamic one is CRV1 with
// state and answer as they are. As in Quoted, the length is asked for first and a spare '#' shows
// a write past it.
TEST(ChallengeResponses, BuildTheFormsTheDaemonSendsForItsOwnPrompts) {
  const auto staticResponse = [](std::string_view password, std::string_view answer) {
    std::string out(StaticChallengeResponseLength(password, answer) + 1, '#');
    WriteStaticChallengeResponse(password, answer, out.data());
    EXPECT_EQ(out.back(), '#');
    out.pop_back();
    return out;
  };
  EXPECT_EQ(staticResponse("secret", "123456"), "SCRV1:c2VjcmV0:MTIzNDU2");
  // Four bytes and one byte do not fill groups of three, so both parts end in padding that the
  // length function has to count.
  EXPECT_EQ(staticResponse("pass", "1"), "SCRV1:cGFzcw==:MQ==");
  EXPECT_EQ(staticResponse("", ""), "SCRV1::");
  // The password's own colon disappears in the base64, so the colons that remain are the ones that
  // separate the fields.
  EXPECT_EQ(staticResponse("p:w\"\\", "a b"), "SCRV1:cDp3Ilw=:YSBi");

  const auto dynamicResponse = [](std::string_view state, std::string_view answer) {
    std::string out(DynamicChallengeResponseLength(state, answer) + 1, '#');
    WriteDynamicChallengeResponse(state, answer, out.data());
    EXPECT_EQ(out.back(), '#');
    out.pop_back();
    return out;
  };
  EXPECT_EQ(dynamicResponse("Om01u7Fh4LrGBS7uh0SWmzwabUiGiW6l", "8675309"),
            "CRV1::Om01u7Fh4LrGBS7uh0SWmzwabUiGiW6l::8675309");
  // Both pairs of colons stay even when the answer is empty.
  EXPECT_EQ(dynamicResponse("s", ""), "CRV1::s::");

  // The state and answer of a challenge read from the channel go back whole, as one argument.
  const std::optional<ChannelRequest> request =
      ParseChannelRequest(R"(>PASSWORD:Verification Failed: 'Auth' ['CRV1:R:st"a\te:Y3Ix:PIN'])");
  // The raw string keeps the backslash and the t as two characters, so the state holds a quote and
  // a backslash but no tab.
  ASSERT_TRUE(request && request->dynamic);
  // Neither state nor answer is encoded in this form, so their quotes and the backslash rely on
  // Quoted alone to get through the command line.
  const std::string response = dynamicResponse(request->dynamic->state, "12 \"34\"");
  EXPECT_EQ(DaemonArguments("password \"Auth\" " + Quoted(response)),
            (std::vector<std::string>{"password", "Auth", R"(CRV1::st"a\te::12 "34")"}));
}

}  // namespace
}  // namespace corvix
