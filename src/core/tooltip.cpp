/*
 * Builds the tray tooltip by appending parts to one string and cutting it at the end. The order of
 * the parts is their priority, since the cut drops whatever comes last. Entries are picked by
 * state, so one list serves the names, the traffic lines and the details of a single connection.
 */
#include "tooltip.h"

#include <algorithm>
#include <cstdint>

#include "message_format.h"
#include "text.h"
#include "traffic.h"

namespace corvix {

namespace {

// Capacities the catalogue texts are loaded with.
constexpr std::size_t kListHeadingCapacity = 100;
constexpr std::size_t kSinceHeadingCapacity = 999;
constexpr std::size_t kAssignedIpBuffer = 100;
constexpr std::size_t kTrafficBuffer = 200;

bool IsConnected(const TooltipEntry& entry) { return entry.state == ConnectionState::Connected; }

bool IsConnecting(const TooltipEntry& entry) {
  return entry.state == ConnectionState::Connecting || entry.state == ConnectionState::Reconnecting;
}

// "<heading>a, b, c" for the entries that match; nothing when none does.
template <typename Predicate>
void AppendNameList(std::string& tip, const std::vector<TooltipEntry>& entries, std::string_view heading,
                    Predicate matches) {
  // Tells the heading from the comma: the first match brings the heading, later ones ", ", and
  // without a match the tip stays as it was.
  bool first = true;
  for (const TooltipEntry& entry : entries) {
    if (!matches(entry)) continue;
    tip += first ? CutText(heading, kListHeadingCapacity) : std::string(", ");
    tip += entry.name;
    first = false;
  }
}

void AppendSingleConnection(std::string& tip, const TooltipEntry& entry, const TooltipTexts& texts,
                            const MonthNames& abbreviatedMonths) {
  tip += CutText(texts.connectedSince, kSinceHeadingCapacity);
  tip += FormatConnectedSince(entry.connectedSince, abbreviatedMonths);
  if (!entry.ip.empty()) tip += FormatMessageText(kAssignedIpBuffer, texts.assignedIp, {entry.ip});
}

// The traffic lines of the connected entries that are stalled, or of those that are not.
void AppendTraffic(std::string& tip, const std::vector<TooltipEntry>& entries, const TooltipTexts& texts,
                   bool stalled) {
  for (const TooltipEntry& entry : entries) {
    // The two calls with true and false split the connected entries that have traffic, so each one
    // appears exactly once.
    if (!IsConnected(entry) || !entry.hasTraffic || entry.stalled != stalled) continue;
    tip += FormatMessageText(kTrafficBuffer, texts.traffic,
                             {entry.name, FormatByteSize(entry.received), FormatByteSize(entry.sent)});
    if (stalled) {
      // Limited before the cast: a larger count shows as 2147483647 and cannot turn negative.
      const std::int64_t seconds = static_cast<std::int64_t>(std::min<std::uint64_t>(entry.quietSeconds, INT32_MAX));
      tip += FormatMessageText(kTrafficBuffer, texts.stalled, {seconds});
    }
  }
}

}  // namespace

std::string ComposeTooltip(const std::vector<TooltipEntry>& entries, const TooltipTexts& texts,
                           const MonthNames& abbreviatedMonths) {
  std::string tip = CutText(texts.title, kTooltipCapacity);
  AppendNameList(tip, entries, texts.connectedTo, IsConnected);
  AppendNameList(tip, entries, texts.connectingTo, IsConnecting);
  AppendTraffic(tip, entries, texts, true);
  // Exactly one: with two connections the time and address would not say whose they are. Entries
  // still connecting do not count.
  if (std::count_if(entries.begin(), entries.end(), IsConnected) == 1) {
    // Cannot be end(), as the count has just found one match.
    const auto connected = std::find_if(entries.begin(), entries.end(), IsConnected);
    AppendSingleConnection(tip, *connected, texts, abbreviatedMonths);
  }
  AppendTraffic(tip, entries, texts, false);
  // The parts together may run past the limit, so the whole is cut once more; the cut counts bytes
  // and can fall inside a name or a number.
  return CutText(tip, kTooltipCapacity);
}

}  // namespace corvix
