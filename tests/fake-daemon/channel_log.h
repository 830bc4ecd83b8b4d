#pragma once
// A run whose output goes nowhere ("--msg-channel"): every line it prints becomes a log line of the
// management channel. The daemon keeps them all as its history, which `log all` (or `log on all`) sends
// once, and sends each new one as ">LOG:<unix time>,,<text>" while `log on` holds. The line that says the
// tunnel is up also gives the client ">STATE:...,CONNECTED,SUCCESS,..." when it asked for states.
#include <string>
#include <string_view>

namespace fake_daemon {

// The output sink of such a run: splits what is printed into lines (a line may come in pieces).
void PrintToChannelLog(std::string_view bytes);

// Answers "log on", "log off", "log all", "log on all" with the channel's lock held; false for any other
// command.
bool AnswerLogCommand(const std::string& line);

}  // namespace fake_daemon
