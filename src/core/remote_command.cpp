/*
 * Carries one request from a second start to the running instance and the answer back. Command
 * line arguments and received bytes both pass through Build, so the two sides apply the same rules
 * for verbs and names. The instance side looks up the record, lets DecideRemote choose an exit
 * code and an action, and packs the code with the state into one 64-bit number. These functions
 * only parse, decide and pack; carrying out the action is left to the caller.
 */
#include "remote_command.h"

#include <array>

#include "text.h"

namespace corvix {

namespace {

struct VerbInfo {
  std::string_view word;
  RemoteVerb verb;
  // A name is then required, not merely allowed; without the flag a name is an error.
  bool takesName;
};

// A word must hold no blank, because DecodeRemoteRequest ends the verb at the first one.
constexpr std::array<VerbInfo, 7> kVerbs{{
    {"connect", RemoteVerb::Connect, true},
    {"disconnect", RemoteVerb::Disconnect, true},
    {"reconnect", RemoteVerb::Reconnect, true},
    {"disconnect_all", RemoteVerb::DisconnectAll, false},
    {"status", RemoteVerb::Status, true},
    {"stats", RemoteVerb::Stats, true},
    {"exit", RemoteVerb::Exit, false},
}};

const VerbInfo* FindVerb(std::string_view word) {
  for (const VerbInfo& info : kVerbs) {
    if (info.word == word) return &info;
  }
  return nullptr;
}

// Each verb has a row, so the fallback only provides a valid reference for a value outside the
// enum.
const VerbInfo& InfoOf(RemoteVerb verb) {
  for (const VerbInfo& info : kVerbs) {
    if (info.verb == verb) return info;
  }
  return kVerbs[0];
}

RemoteParse Failure(RemoteExit code) { return RemoteParse{std::nullopt, code}; }

// The verb and its optional name, as given on the command line or received.
RemoteParse Build(std::string_view word, std::optional<std::string_view> name) {
  const VerbInfo* info = FindVerb(word);
  // The name's presence must match the verb exactly: "connect" alone and "exit now" both give
  // Usage.
  if (info == nullptr || info->takesName != name.has_value()) return Failure(RemoteExit::Usage);
  if (!name) return RemoteParse{RemoteRequest{info->verb, {}}, RemoteExit::Done};
  if (name->empty()) return Failure(RemoteExit::Usage);
  if (name->size() > kRemoteNameCapacity || name->find('\0') != std::string_view::npos) {
    return Failure(RemoteExit::NoSuchConfig);
  }
  return RemoteParse{RemoteRequest{info->verb, std::string(*name)}, RemoteExit::Done};
}

// Low half of a reply: the mark in the top byte, then a spare byte that must be zero, then the
// state plus one, then the exit code.
constexpr std::uint32_t kReplyMark = 0x5C000000;
constexpr std::uint32_t kMarkMask = 0xFF000000;
constexpr std::uint32_t kSpareMask = 0x00FF0000;
constexpr int kStateCount = 7;

}  // namespace

bool IsRemoteCommandRun(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == kRemoteCommandOption) return true;
  }
  return false;
}

// Stricter than IsRemoteCommandRun: with the option in a later position that one says true, but
// the result here is Usage.
RemoteParse ParseRemoteCommand(const std::vector<std::string>& args) {
  if (args.size() < 3 || args.size() > 4 || args[1] != kRemoteCommandOption) return Failure(RemoteExit::Usage);
  return Build(args[2], args.size() == 4 ? std::optional<std::string_view>(args[3]) : std::nullopt);
}

std::string EncodeRemoteRequest(const RemoteRequest& request) {
  const VerbInfo& info = InfoOf(request.verb);
  std::string bytes(info.word);
  if (info.takesName) bytes += ' ' + request.name;
  return bytes;
}

RemoteParse DecodeRemoteRequest(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kRemotePayloadCapacity) return Failure(RemoteExit::Usage);
  // A verb holds no blank, a name may.
  const std::size_t blank = bytes.find(' ');
  // "connect my net.ovpn" splits into "connect" and "my net.ovpn". "status " with nothing after
  // the blank has a name that is empty, which Build rejects.
  if (blank == std::string_view::npos) return Build(bytes, std::nullopt);
  return Build(bytes.substr(0, blank), bytes.substr(blank + 1));
}

std::optional<int> FindConfigByName(const ConnectionTable& table, std::string_view name) {
  const int count = table.count.load();
  // count is read once before the loop, and the second bound keeps the index inside the records
  // even if count were larger.
  for (int i = 0; i < count && i < static_cast<int>(table.records.size()); ++i) {
    if (TextEqualsIgnoreCase(table.records[i].config_file, name)) return i;
  }
  return std::nullopt;
}

bool RecordHasRun(ConnectionState state, bool busy) {
  return busy || (state != ConnectionState::Disconnected && state != ConnectionState::Suspended);
}

RemoteDecision DecideRemote(RemoteVerb verb, bool active, bool serviceOnly, bool programEnding, bool starting) {
  using A = RemoteAction;
  switch (verb) {
    case RemoteVerb::Status:
    case RemoteVerb::Stats:
      return {RemoteExit::Done, A::Nothing};
    case RemoteVerb::Exit:
      // Already on its way out: a second destruction of the window must not begin.
      return {RemoteExit::Done, programEnding ? A::Nothing : A::Exit};
    default:
      break;
  }
  // In service-only mode the program starts and stops no daemon of its own; while it ends, it starts none
  // and stops every one itself.
  if (serviceOnly || programEnding) return {RemoteExit::Refused, A::Nothing};
  if (starting) return {RemoteExit::Refused, A::Nothing};
  switch (verb) {
    case RemoteVerb::Connect:
      return active ? RemoteDecision{RemoteExit::Refused, A::Nothing} : RemoteDecision{RemoteExit::Done, A::Connect};
    case RemoteVerb::Disconnect:
      // Nothing runs: already what was asked for.
      return {RemoteExit::Done, active ? A::Disconnect : A::Nothing};
    case RemoteVerb::Reconnect:
      // Nothing runs: there is no run to restart, so it is started.
      return {RemoteExit::Done, active ? A::Reconnect : A::Connect};
    default:
      // Only DisconnectAll gets here, and it is answered with Done whether or not active is set.
      return {RemoteExit::Done, A::DisconnectAll};
  }
}

ConnectionState ReportedState(ConnectionState state, bool busy) {
  return state == ConnectionState::Disconnected && busy ? ConnectionState::Connecting : state;
}

// The state's number is the index, so the words must keep the order of ConnectionState, and
// kStateCount must grow with it.
std::string_view StateWord(ConnectionState state) {
  static constexpr std::array<std::string_view, kStateCount> kWords{
      "Disconnected", "Connecting", "Connected", "Reconnecting", "Disconnecting", "Suspending", "Suspended"};
  const auto value = static_cast<int>(state);
  if (value < 0 || value >= kStateCount) return {};
  return kWords[static_cast<std::size_t>(value)];
}

std::uint64_t EncodeRemoteReply(RemoteExit code, std::optional<ConnectionState> state, std::uint32_t stalledSeconds) {
  // The shift by one keeps 0 free for "no state", which would otherwise look like the state
  // numbered 0.
  const std::uint32_t stateByte = state ? static_cast<std::uint32_t>(*state) + 1 : 0;
  // Widened to 64 bits because shifting a 32-bit value by 32 is undefined. With Connected as 2,
  // Done and 30 stalled seconds give 0x0000001E5C000300.
  const std::uint64_t stalled = state == ConnectionState::Connected ? stalledSeconds : 0;
  return stalled << 32 | kReplyMark | stateByte << 8 | static_cast<std::uint32_t>(code);
}

std::optional<RemoteReply> DecodeRemoteReply(std::uint64_t result) {
  const auto stalled = static_cast<std::uint32_t>(result >> 32);
  const auto value = static_cast<std::uint32_t>(result);
  // A plain 0 or 1 lacks the mark and stops here, before any field is read.
  if ((value & kMarkMask) != kReplyMark || (value & kSpareMask) != 0) return std::nullopt;
  const std::uint32_t code = value & 0xFF;
  const std::uint32_t stateByte = (value >> 8) & 0xFF;
  // The instance answers only these; the others belong to the caller.
  const bool known = code == 0 || code == 1 || code == 2 || code == 4;
  // A state byte of 7 is still valid, since it stands for state 6, the last word in StateWord's
  // table.
  if (!known || stateByte > kStateCount) return std::nullopt;
  RemoteReply reply{static_cast<RemoteExit>(code), std::nullopt, stalled};
  if (stateByte != 0) reply.state = static_cast<ConnectionState>(stateByte - 1);
  // Only a connected run that was asked about can be stalled.
  if (stalled != 0 && (reply.code != RemoteExit::Done || reply.state != ConnectionState::Connected)) {
    return std::nullopt;
  }
  return reply;
}

}  // namespace corvix

namespace corvix {

// Received comes first: 1024 and 0 give "1024 0".
std::string EncodeStatsReply(std::uint64_t received, std::uint64_t sent) {
  return std::to_string(received) + " " + std::to_string(sent);
}
}  // namespace corvix
