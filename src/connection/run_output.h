#pragma once
// What a run does with each line of its daemon's output, wherever the line came from (the daemon's output
// pipe, or the log its management channel sends for a daemon the service started): the line is written to
// the log file and queued for the window, with what the program sent hidden, and read for what moves the
// run on.
#include <string>

#include "log_file.h"
#include "line_texts.h"
#include "output_rules.h"
#include "run_threads.h"

namespace corvix {

class ManagementChannel;
class PromptSession;

class RunOutput {
 public:
  // Opens the run's log file (a message says so when it cannot).
  RunOutput(RunTicket ticket, ManagementChannel* channel, PromptSession& prompts);
  // The window's queued lines are added and the log is closed.
  ~RunOutput();
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  // `whole`: one of the daemon's lines, not a piece of text longer than any of them (that is logged as it
  // came, and nothing in it is acted on).
  void Take(std::string& line, bool whole);

 private:
  void Handle(const std::string& line, const LineTexts& found);

  RunTicket ticket_;
  ManagementChannel* channel_;
  PromptSession& prompts_;
  LogFile log_;
  int routeLines_ = 0;
  AuthenticationFailureTally failures_;
  bool markerScanned_ = false;
};

}  // namespace corvix
