/*
 * Cuts printed bytes into complete lines, keeps each one in the channel's history and passes it on
 * to a logged-in client that asked for it. PrintToChannelLog does the cutting and hands lines to
 * Log, which takes the channel's lock itself; AnswerLogCommand instead expects its caller to hold
 * that lock. As the history and the real-time flag share one lock, `log on all` neither misses nor
 * repeats a line between replay and live feed.
 */
#include "channel_log.h"

#include <ctime>

#include "channel_state.h"

namespace fake_daemon {
namespace {

constexpr std::string_view kConnectedText = "Initialization Sequence Completed";
// The tunnel's address and its server as the state line names them.
constexpr const char* kConnectedState = "CONNECTED,SUCCESS,10.8.0.6,192.0.2.10,1194,,";

std::string pending_line;  // the printer's thread only

std::string HistoryLine(const Channel::LogEntry& entry) {
  return std::to_string(entry.time) + ",," + entry.text + "\r\n";
}

void Log(std::string text) {
  const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
  std::unique_lock lock(g_channel.mutex);
  g_channel.history.push_back({now, text});
  // The line is in the history by now, so a client that logs in later still gets it from `log
  // all`.
  if (!g_channel.accepted || g_channel.client == INVALID_SOCKET) return;
  if (g_channel.logRealtime) Send(g_channel.client, ">LOG:" + HistoryLine(g_channel.history.back()));
  if (g_channel.stateRealtime && text.find(kConnectedText) != std::string::npos) {
    Send(g_channel.client, ">STATE:" + std::to_string(now) + "," + kConnectedState + "\r\n");
  }
}

}  // namespace

void PrintToChannelLog(std::string_view bytes) {
  pending_line.append(bytes);
  for (std::size_t end; (end = pending_line.find('\n')) != std::string::npos;) {
    std::string line = pending_line.substr(0, end);
    // What follows the LF stays for the next call: "up\r" and then "\nnext" log "up" and keep
    // "next".
    pending_line.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) Log(std::move(line));
  }
}

bool AnswerLogCommand(const std::string& line) {
  const bool on = line == "log on" || line == "log on all";
  const bool all = line == "log all" || line == "log on all";
  if (!on && !all && line != "log off") return false;
  if (on || line == "log off") {
    g_channel.logRealtime = on;
    Send(g_channel.client, std::string("SUCCESS: real-time log notification set to ") + (on ? "ON" : "OFF") + "\r\n");
  }
  if (all) {
    // The history as the daemon sends it: oldest first, without the ">LOG:" of a line as it happens.
    std::string text;
    for (const Channel::LogEntry& entry : g_channel.history) text += HistoryLine(entry);
    Send(g_channel.client, text + "END\r\n");
  }
  return true;
}

}  // namespace fake_daemon
