#pragma once
// The shared table of connections: one record per configuration file, indexed 0 to 49.
// Fields that several threads touch are atomics; the scan writes the texts only while all are Disconnected.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "settings.h"

namespace corvix {

enum class ConnectionState : std::int32_t {
  Disconnected = 0,
  Connecting = 1,
  Connected = 2,
  Reconnecting = 3,
  Disconnecting = 4,
  Suspending = 5,
  Suspended = 6,
};

// A short text read and written from several threads.
class GuardedText {
 public:
  std::string Get() const;
  void Set(std::string text);

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

struct ConnectionRecord {
  std::string config_file;  // file name without folder
  std::string config_name;  // display name: the file name less its extension
  std::string config_dir;   // folder that holds the file
  std::string log_path;
  GuardedText ip;               // assigned tunnel address, at most 15 characters
  std::string exit_event_name;  // written by the start only
  std::atomic<ConnectionState> state{ConnectionState::Disconnected};
  std::atomic<int> auto_connect{0};
  std::atomic<int> auth_failed{0};
  std::atomic<int> failed_attempts{0};
  std::atomic<bool> restart{false};
  std::atomic<double> connected_since{0.0};  // OLE date, local time
  // OS handles, owned as the connection engine describes; kept opaque here.
  std::atomic<void*> exit_event{nullptr};
  std::atomic<void*> process{nullptr};
  std::atomic<void*> stdout_read{nullptr};
  std::atomic<void*> stdin_write{nullptr};
  std::atomic<void*> status_window{nullptr};
};

struct ConnectionTable {
  std::array<ConnectionRecord, kMaxConnections> records;
  std::atomic<int> count{0};
  std::atomic<int> older_daemon{0};
  std::string connected_marker;  // at most 99 characters; set once at start-up
};

// The number of records among the first `count` whose state is `state`.
int CountConnectionsInState(const ConnectionTable& table, ConnectionState state);

// The index of the one record that is not Disconnected; -1 when none or several are.
int FindSingleActiveConnection(const ConnectionTable& table);

}  // namespace corvix
