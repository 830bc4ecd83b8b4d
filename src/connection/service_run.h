#pragma once
// A run whose daemon the daemon's interactive service starts. The run's one thread asks the service to
// start it, then follows it by its management channel (its log, states, questions and counters), by its
// process and by the service's pipe, until the daemon has ended. Its output goes nowhere, so the channel is
// the whole conversation: without it the daemon is ended.
#include <string>

#include "read_daemon_line.h"
#include "run_threads.h"

namespace corvix {

class ManagementChannel;
class PromptSession;
class RunOutput;

// Until the daemon has ended (or was never started). `failure`: why the service did not start it, in words
// for the user; empty when it did, or when the run was stopped first.
ReadResult FollowServiceRun(RunTicket ticket, RunOutput& output, PromptSession& prompts, ManagementChannel& channel,
                            std::string& failure);

// The options a daemon started by the service is given (the service adds its own message channel).
std::string ServiceRunOptions(int index, std::uint16_t port);

}  // namespace corvix
