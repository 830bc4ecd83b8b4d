#pragma once
// A run whose output goes nowhere asks for secrets over the management channel instead of on its console:
// the pass phrase prompt becomes ">PASSWORD:Need 'Private Key' password" and takes
// `password "Private Key" "..."`; the user name prompt becomes ">PASSWORD:Need 'Auth' username/password"
// and takes `username "Auth" "..."` and `password "Auth" "..."`, the second of which then answers the
// password prompt that follows.
#include <optional>
#include <string>

namespace fake_daemon {

struct Run;

// Asks the channel's question for a console prompt and waits up to `ms` for its answer (or until the
// daemon is told to exit); nullopt when none came or the prompt has no channel question.
std::optional<std::string> AskOverChannel(const std::string& prompt, unsigned long ms, Run& run);

// Takes "username TYPE VALUE" and "password TYPE VALUE" (quoted as the channel's parser reads them) with the
// channel's lock held; false for any other command.
bool TakeChannelAnswer(const std::string& line);

}  // namespace fake_daemon
