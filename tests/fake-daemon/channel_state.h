#pragma once
// The management channel's shared state: the listener, its one client, what the client asked for and what
// it answered. Every field is guarded by `mutex`; `changed` is notified whenever one changes.
#include <winsock2.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "record.h"

namespace fake_daemon {

struct Channel {
  std::mutex mutex;
  std::condition_variable changed;
  SOCKET listener = INVALID_SOCKET;
  SOCKET client = INVALID_SOCKET;
  bool accepted = false;  // the client gave the right password
  std::vector<std::string> commands;
  std::string password;
  Record* record = nullptr;
  std::uint16_t port = 0;
  unsigned bytecountSeconds = 0;
  bool holding = false;  // waits for "hold release", as "--management-hold" makes the daemon
  bool released = false;
  // What the counters grow by at each report ("#fake traffic").
  std::uint64_t receivedStep = 150000;
  std::uint64_t sentStep = 40000;
  bool holdLineDue = false;  // the hold line is queued, not sent yet

  // A run whose output goes nowhere ("--msg-channel"): its log lines, kept from the start as the daemon's
  // history, and whether the client takes them (and state changes) as they happen.
  struct LogEntry {
    std::uint64_t time = 0;
    std::string text;
  };
  std::vector<LogEntry> history;
  bool logRealtime = false;
  bool stateRealtime = false;
  // Answers to the channel's questions by "<command> <type>" ("password Private Key", "username Auth").
  std::map<std::string, std::string> answers;
};

extern Channel g_channel;

// TEXT as it is to `socket`.
void Send(SOCKET socket, const std::string& text);

}  // namespace fake_daemon
