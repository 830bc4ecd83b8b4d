/*
 * Turns the setting's text into a value, with nothing for unknown words, and picks the start way
 * from it and the run's circumstances.
 */
#include "start_way.h"

#include "text.h"

namespace corvix {

std::optional<DaemonStartSetting> ParseDaemonStartSetting(std::string_view value) {
  if (TextEqualsIgnoreCase(value, "auto")) return DaemonStartSetting::Auto;
  if (TextEqualsIgnoreCase(value, "service")) return DaemonStartSetting::Service;
  if (TextEqualsIgnoreCase(value, "direct")) return DaemonStartSetting::Direct;
  return std::nullopt;
}

StartWay DecideStartWay(DaemonStartSetting setting, bool olderDaemon, bool configOpensChannel, bool serviceAnswers) {
  // Comes before the service check, so an older daemon starts directly even under `service` and
  // never yields ServiceMissing.
  if (olderDaemon || setting == DaemonStartSetting::Direct) return StartWay::Direct;
  if (setting == DaemonStartSetting::Service) return serviceAnswers ? StartWay::Service : StartWay::ServiceMissing;
  return serviceAnswers && !configOpensChannel ? StartWay::Service : StartWay::Direct;
}

}  // namespace corvix
