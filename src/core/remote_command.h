#pragma once
// "--command VERB [NAME]": a second start that hands one request to the running instance and ends with
// its answer. The caller side parses its arguments and packs the request; the instance unpacks what it
// receives (from any process on the desktop, so as hostile input), decides, and packs its reply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connection_table.h"

namespace corvix {

inline constexpr const char* kRemoteCommandOption = "--command";

// WM_COPYDATA's dwData of a request; any other tag is not ours.
inline constexpr std::uint32_t kRemoteCommandTag = 0x43565843;  // "CVXC"

// A configuration's file name fits the table's 259 characters; a request holds a verb, a blank and the
// name. Anything longer cannot name a configuration and is not read.
inline constexpr std::size_t kRemoteNameCapacity = 259;
inline constexpr std::size_t kRemotePayloadCapacity = 1024;

enum class RemoteVerb { Connect, Disconnect, Reconnect, DisconnectAll, Status, Stats, Exit };

// The caller's exit code.
enum class RemoteExit : int {
  Done = 0,
  Usage = 1,         // unknown verb, missing or surplus name
  NoSuchConfig = 2,  // no configuration of that name
  NotRunning = 3,    // no instance
  Refused = 4,       // the record is busy, or service-only mode
  NoAnswer = 5,      // the instance did not answer in time, answered nonsense or did not end
};

struct RemoteRequest {
  RemoteVerb verb = RemoteVerb::Status;
  std::string name;  // empty for the verbs without one
};

// The request, or the exit code that ends the caller at once.
struct RemoteParse {
  std::optional<RemoteRequest> request;
  RemoteExit failure = RemoteExit::Usage;
};

// True when the arguments (program path first) ask for a command run: "--command" anywhere.
bool IsRemoteCommandRun(const std::vector<std::string>& args);

// Exactly "--command VERB" or "--command VERB NAME" after the program path; nothing else is allowed.
RemoteParse ParseRemoteCommand(const std::vector<std::string>& args);

// The bytes sent: the verb's word, and for a verb with a name a blank and the name. No terminator.
std::string EncodeRemoteRequest(const RemoteRequest& request);

// Unpacks received bytes. A malformed request gives Usage; a name that cannot be a configuration's
// (a NUL inside, or too long) gives NoSuchConfig.
RemoteParse DecodeRemoteRequest(std::string_view bytes);

// The index among the first `count` records whose file name equals `name` without regard to letter case
// (as a --connect name is matched); nullopt when none.
std::optional<int> FindConfigByName(const ConnectionTable& table, std::string_view name);

// What the instance does with a request for a known record (or none, for disconnect_all and exit).
enum class RemoteAction { Nothing, Connect, Disconnect, Reconnect, DisconnectAll, Exit };

struct RemoteDecision {
  RemoteExit code = RemoteExit::Done;
  RemoteAction action = RemoteAction::Nothing;
};

// Whether a record has a run a stop can reach: one in progress, or a state only a run sets. A Suspended
// record's run has ended: a Connect starts a new one.
bool RecordHasRun(ConnectionState state, bool busy);

// `active`: RecordHasRun for the named record; for a disconnect, a Suspended record counts as well.
// `programEnding`: the main window is being destroyed (the main thread still answers requests while it
// waits for the connections to end).
// `starting`: the named record's start is in progress without a daemon yet (for disconnect_all: any
// record's). Its question or script may still end it without a daemon, so a stop or restart is refused
// rather than left to a run that may never come.
RemoteDecision DecideRemote(RemoteVerb verb, bool active, bool serviceOnly, bool programEnding = false,
                            bool starting = false);

// The state a status request reports: a start in progress still reads Disconnected in the record.
ConnectionState ReportedState(ConnectionState state, bool busy);

// "Disconnected", "Connecting", ...; empty for a value outside the states.
std::string_view StateWord(ConnectionState state);

// The reply as the window procedure's result. It carries a mark, so a window of another program (or an
// older instance) that answers WM_COPYDATA with 0 or 1 is not taken for a "done". The seconds a Connected
// run has received nothing while stalled (0: it is not) go in the result's upper half.
std::uint64_t EncodeRemoteReply(RemoteExit code, std::optional<ConnectionState> state = std::nullopt,
                                std::uint32_t stalledSeconds = 0);

struct RemoteReply {
  RemoteExit code = RemoteExit::Done;
  std::optional<ConnectionState> state;
  std::uint32_t stalledSeconds = 0;
};
std::optional<RemoteReply> DecodeRemoteReply(std::uint64_t result);

// A stats request carries, as WM_COPYDATA's wParam, a message-only window of the caller's, of the class
// below. The instance posts the two numbers there before it answers (the message below, wParam the bytes
// received, lParam the bytes sent), so they wait in the caller's queue when its request returns. A post
// never waits: the window may belong to a program that hangs.
inline constexpr const char* kStatsReplyClass = "CorvixGuiStatsReply";
inline constexpr unsigned kStatsReplyMessage = 0x8000 + 0x53;  // WM_APP + 'S', private to that class
// "<received> <sent>" in decimal, as the caller prints them.
std::string EncodeStatsReply(std::uint64_t received, std::uint64_t sent);

}  // namespace corvix
