#include "traffic_readings.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "connection_hooks.h"
#include "connection_stop.h"
#include "globals.h"
#include "messages.h"
#include "status_window.h"

namespace corvix {

namespace {

constexpr UINT kStalledBalloon = 1562;

// "office: nothing received from the server for 30 s", once when the run stalls; none when it recovers.
void ShowStalledBalloon(const ConnectionRecord& record) {
  if (FirstChar(TheSettings().show_balloon) == '0') return;
  const auto seconds =
      static_cast<std::int64_t>(std::min<std::uint64_t>(record.traffic.Read().quietSeconds, INT32_MAX));
  TheConnectionHooks().showBalloon(std::string(),
                                   FormatCatalogueText(kStalledBalloon, {record.config_name, seconds}, 256));
}

}  // namespace

void TakeTrafficReading(int index, ByteCount count) {
  ConnectionRecord& record = TheTable().records[index];
  const bool connected = record.state.load() == ConnectionState::Connected;
  const int limit = TheSettings().stall_seconds_value;
  const StallChange stall =
      record.traffic.Sample(count, GetTickCount64(), connected, limit > 0 ? static_cast<unsigned>(limit) : 0);
  ShowTraffic(index);
  // The tooltip shows each connected run's totals, and how long a stalled one has received nothing.
  if (connected || stall != StallChange::None) RefreshTray();
  if (stall == StallChange::Began) ShowStalledBalloon(record);
}

}  // namespace corvix
