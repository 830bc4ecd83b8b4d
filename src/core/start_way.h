#pragma once
// Whether a run's daemon is started by the program itself or by the daemon's interactive service, which
// starts it for a user without administrator rights and does the privileged work for it.
#include <optional>
#include <string_view>

namespace corvix {

// The `daemon_start` setting: `auto` (through the service when its pipe answers, else directly), `service`
// (only through it) or `direct` (the program starts the daemon). Letter case does not matter.
enum class DaemonStartSetting { Auto, Service, Direct };
std::optional<DaemonStartSetting> ParseDaemonStartSetting(std::string_view value);

enum class StartWay {
  Direct,
  Service,
  ServiceMissing,  // only through the service, and it is not there: the start is refused with a message
};

// An older daemon knows no management channel the program could drive: it is always started directly. A
// configuration that opens its own channel is kept as it is under `auto` (started directly); under `service`
// the program's channel, given after the configuration, is the one the daemon opens.
StartWay DecideStartWay(DaemonStartSetting setting, bool olderDaemon, bool configOpensChannel, bool serviceAnswers);

}  // namespace corvix
