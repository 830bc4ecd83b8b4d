#pragma once
// Sign-in beyond a password: what the configuration asks for (a static challenge, its own auth-retry), and
// what the daemon reports in its output (a server's dynamic challenge, a sign-in in the browser).
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

// `static-challenge "TEXT" ECHO`: the question asked with the password, its answer shown as typed when ECHO
// is 1.
struct StaticChallenge {
  std::string text;
  bool echo = false;
};

// What a configuration says about sign-in.
struct SignInOptions {
  std::optional<StaticChallenge> staticChallenge;
  bool setsAuthRetry = false;   // an `auth-retry` line of its own: the program then adds none
  bool setsManagement = false;  // a management channel of its own: the program then opens none
  int verb = 1;                 // the daemon's verbosity, its own default unless a `verb` line sets one
  bool setsLog = false;         // `log` or `log-append`: the daemon's output goes to that file, not to us
};

// The daemon prints what the server pushes (a sign-in page among it) where the program reads it.
bool PrintsPushedInfo(const SignInOptions& options);

// Reads the options above from a configuration's text, line by line, as the daemon reads them: a leading
// "--" is allowed, "#" and ";" begin comments, double and single quotes group words.
SignInOptions ReadSignInOptions(std::string_view configText);
// The same for one line; true when the line was one of them.
bool ReadSignInOption(std::string_view line, SignInOptions& options);

// The server's dynamic challenge, from "AUTH_FAILED,CRV1:<flags>:<state>:<user>:<text>".
struct DynamicChallenge {
  bool echo = false;           // flag E: the answer is shown as typed
  bool needsResponse = false;  // flag R
  std::string text;
};
std::optional<DynamicChallenge> ParseDynamicChallenge(std::string_view line);

// The address of a sign-in in the browser pushed by the server ("OPEN_URL:<url>" or
// "WEB_AUTH:<flags>:<url>" in the daemon's "Info command was pushed by server ('...')" line, where the
// daemon's message begins after the time stamp, up to the line's end). Only http and https addresses are taken:
// anything else could make the shell open a file or start a program.
std::optional<std::string> ParseSignInUrl(std::string_view line);
bool IsWebAddress(std::string_view url);

// The daemon reads an answer with one read of at most USER_PASS_LEN bytes (4096 in builds with PKCS#11,
// otherwise 128) and keeps one byte for its zero. The answer's CR LF must fit in the same read, or the rest
// would become the next answer.
std::size_t AnswerLimitFromVersion(std::string_view versionLine);

// UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

}  // namespace corvix
