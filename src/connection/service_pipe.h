#pragma once
// The daemon's interactive service as a run talks to it: one connection of its pipe, over which the run asks
// it to start the daemon and then hears of the daemon's end. Every wait is bounded and ends early when the
// run is stopped.
#include <windows.h>

#include <cstdint>
#include <string>

#include "unique_handle.h"

namespace corvix {

// True when the service's pipe exists (it answers, or is busy with another client).
bool ServicePipeExists();

struct ServiceLaunch {
  enum class Result {
    Started,      // `pipe`, `process` and `processId` are set
    Refused,      // the service answered with an error: `reason` says why in its words
    NoAnswer,     // no reply within the time-out, or the pipe failed
    Unavailable,  // there is no such pipe
    Stopped,      // `stop` was signalled meanwhile
  };
  Result result = Result::NoAnswer;
  std::string reason;         // the service's text, in the program's code page
  win::UniqueHandle pipe;     // overlapped; stays open for the daemon's end
  win::UniqueHandle process;  // the daemon, to wait for (and, at the very last, end)
  std::uint32_t processId = 0;
};

// Sends the startup message (`message`: UTF-16 code units, NULs included) and reads the reply, waiting at
// most `timeoutMs` in all. The message's copy in the pipe's buffer is the system's; the caller wipes its own.
ServiceLaunch LaunchThroughService(const std::u16string& message, HANDLE stop, DWORD timeoutMs);

// Reads what the service says after the start (the daemon's end with an error) without blocking: an
// overlapped read on the run's pipe whose event is signalled when a message came or the pipe ended.
class ServiceWatch {
 public:
  explicit ServiceWatch(HANDLE pipe);
  ~ServiceWatch();
  ServiceWatch(const ServiceWatch&) = delete;
  ServiceWatch& operator=(const ServiceWatch&) = delete;

  // Signalled when the read pending now completed; null when none could be started (the pipe has ended).
  HANDLE Event() const { return ended_ ? nullptr : event_.get(); }
  // After Event() was signalled: the message that came (empty when none), and whether the pipe has ended.
  // A message's arrival starts the next read.
  std::u16string Take();
  bool Ended() const { return ended_; }

 private:
  void BeginRead();

  HANDLE pipe_;
  win::UniqueHandle event_;
  OVERLAPPED overlapped_{};
  char16_t buffer_[512]{};
  bool pending_ = false;
  bool ended_ = false;
};

}  // namespace corvix
