#pragma once
// The shared table of connections: one record per configuration file, indexed 0 to 49.
// Single fields that several threads touch are atomics; the scan writes the texts only while all are
// Disconnected. Rules that span several fields are kept by the run lifecycle (run_lifecycle.h).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "rate_ring.h"
#include "settings.h"
#include "sign_in.h"
#include "stall_watch.h"
#include "traffic.h"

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
  // Sets the text only when it is empty: a second source never overrides the first.
  void SetIfEmpty(std::string text);

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// What a run has carried, as its management channel reports it; `open` while the channel is, and
// `unavailable` when the run's channel could not be opened.
struct TrafficReading {
  bool open = false;
  bool sampled = false;
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
  double receivedRate = 0.0;
  double sentRate = 0.0;
  bool unavailable = false;
  // Nothing received for `quietSeconds` while bytes went out (see StallWatch).
  bool stalled = false;
  std::uint64_t quietSeconds = 0;
};

class GuardedTraffic {
 public:
  void Begin();  // a new run: nothing carried, no channel
  void Open();
  void MarkUnavailable();
  // `connected` and `stallSeconds` (0: off) as StallWatch::Sample takes them.
  StallChange Sample(ByteCount count, std::uint64_t nowMs, bool connected = false, unsigned stallSeconds = 0);
  void Close();  // a run without a channel is never stalled
  TrafficReading Read() const;
  // The run's rates of the last five minutes; false when its channel never reported any.
  bool CopyRates(RateRing& copy) const;

 private:
  mutable std::mutex mutex_;
  TrafficMeter meter_;
  StallWatch stall_;
  // Made when a channel first opens for the record and kept for its later runs: a record that never has a
  // channel costs no ring, and a reading allocates nothing.
  std::unique_ptr<RateRing> rates_;
  bool open_ = false;
  bool unavailable_ = false;
};

// Who owns a run of the daemon
//
// A run is one daemon process with its pipes, exit event, status-window thread and output monitor.
// Each accepted start gets a new run number, and the record is busy from that moment until the run's
// monitor has released the handles and set the state the run ends in. Three rules follow:
//  - a busy record is never started again: a second Connect, a double click or a posted retry that
//    arrives while a start, a run or a restart is in progress is ignored quietly, except a Connect while
//    the run is being stopped (not restarted): that one is kept (`connectAfterStop`) and carried out once
//    the run has ended;
//  - the monitor of run N changes the state only with a compare-and-swap under `runLock` that also
//    checks that N is still the record's run, so a stop or suspend that arrived meanwhile always wins;
//  - a stop or suspend that finds a busy record without an exit event yet (the run is starting)
//    records the run it meant (`stopRun`); the run's monitor then ends that daemon at once.
// What a run does after it has released the record (a message box, closing its window) acts on its
// own window only and changes the record's fields only while no newer run has started.
// The exit event and the other handles are signalled and closed only under `runLock`, so a stop can
// never signal a handle that the ending run has closed.
struct ConnectionRecord {
  std::string config_file;  // file name without folder
  std::string config_name;  // display name: the file name less its extension
  std::string config_dir;   // folder that holds the file
  std::string log_path;
  GuardedText ip;   // assigned tunnel address, at most 15 characters
  GuardedText ip6;  // the tunnel's IPv6 address, when the management channel reports one
  GuardedTraffic traffic;
  // The loopback port of the run's management channel; 0 for a run without one.
  std::atomic<std::uint16_t> management_port{0};
  // The channel could not be opened (the daemon could not listen, or the channel never answered): the
  // restart the run gets runs without one.
  std::atomic<bool> management_refused{false};
  // The run's daemon is started by the daemon's interactive service; its channel is its whole conversation.
  std::atomic<bool> through_service{false};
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
  // The daemon printed a prompt the program does not answer and nothing since: it may be waiting there,
  // deaf to its exit event, so a stop closes its standard input as well.
  std::atomic<bool> unanswered_prompt{false};
  // What the configuration says about sign-in, read by the start for its run (the monitor reads it after).
  SignInOptions sign_in;

  // Run ownership, guarded by runLock (see above).
  std::mutex runLock;
  std::uint32_t run = 0;         // number of the latest accepted start
  bool busy = false;             // a start, run or restart is in progress
  std::uint32_t stopRun = 0;     // the run a stop or suspend was meant for
  std::uint32_t stoppedRun = 0;  // the run whose disconnect step (script, exclude routes, timers) was taken
  bool connectAfterStop = false;  // a Connect arrived while the run was being stopped
};

struct ConnectionTable {
  std::array<ConnectionRecord, kMaxConnections> records;
  std::atomic<int> count{0};
  std::atomic<int> older_daemon{0};
  std::string connected_marker;    // at most 99 characters; set once at start-up
  std::size_t answer_limit = 126;  // the longest answer the daemon reads whole; set once at start-up
  // Held while a start checks the other records and claims its own (the older daemon's one-at-a-time rule).
  std::mutex startLock;
};

// The tunnel's addresses as the balloon and the tooltip show them: IPv4, IPv6, or both; empty when none.
std::string TunnelAddressText(const ConnectionRecord& record);

// The number of records among the first `count` whose state is `state`.
int CountConnectionsInState(const ConnectionTable& table, ConnectionState state);

// The number of Connected records among the first `count` that are stalled.
int CountStalledConnections(const ConnectionTable& table);

// The index of the one record that is not Disconnected; -1 when none or several are.
int FindSingleActiveConnection(const ConnectionTable& table);

}  // namespace corvix
