/*
 * Keeps the texts and traffic figures of a connection record consistent between threads, and
 * answers questions about the whole table. Each guarded method holds its object's own mutex for
 * its full length, so a reader gets figures that belong together. A run's traffic starts with
 * Begin, which drops the previous run's figures; Open lets stall detection count, Sample feeds the
 * meter, and Close ends it. The table functions load the count once and then each state in turn,
 * so their result is no snapshot of one moment.
 */
#include "connection_table.h"

namespace corvix {

std::string GuardedText::Get() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void GuardedText::Set(std::string text) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
}

void GuardedText::SetIfEmpty(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (text_.empty()) text_ = std::move(text);
}

void GuardedTraffic::Begin() {
  std::lock_guard<std::mutex> lock(mutex_);
  meter_ = TrafficMeter();
  stall_ = StallWatch();
  // The ring is emptied, not freed, so a record's later runs reuse its memory.
  if (rates_) rates_->Clear();
  open_ = false;
  unavailable_ = false;
}

void GuardedTraffic::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
  if (!rates_) rates_ = std::make_unique<RateRing>();
}

void GuardedTraffic::MarkUnavailable() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
  unavailable_ = true;
}

StallChange GuardedTraffic::Sample(ByteCount count, std::uint64_t nowMs, bool connected, unsigned stallSeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Must be asked before the meter takes this sample, since afterwards it always has one.
  const bool first = !meter_.HasSample();
  meter_.Sample(count, nowMs);
  // The first reading has no rate yet: the graph starts with the second.
  if (rates_ && !first) rates_->Add(nowMs, meter_.ReceivedRate(), meter_.SentRate());
  return stall_.Sample(meter_.Received(), meter_.Sent(), nowMs, connected && open_, stallSeconds);
}

void GuardedTraffic::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
  // Only the stall state is reset: the meter and the rates stay readable until the next Begin.
  stall_ = StallWatch();
}

TrafficReading GuardedTraffic::Read() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {open_,
          meter_.HasSample(),
          meter_.Received(),
          meter_.Sent(),
          meter_.ReceivedRate(),
          meter_.SentRate(),
          unavailable_,
          stall_.Stalled(),
          stall_.QuietSeconds()};
}

bool GuardedTraffic::CopyRates(RateRing& copy) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!rates_ || rates_->Empty()) return false;
  copy = *rates_;
  return true;
}

std::string TunnelAddressText(const ConnectionRecord& record) {
  const std::string ipv4 = record.ip.Get();
  const std::string ipv6 = record.ip6.Get();
  // With one text empty, joining them yields the other alone, without a stray comma; with both
  // empty the result is empty.
  if (ipv4.empty() || ipv6.empty()) return ipv4 + ipv6;
  return ipv4 + ", " + ipv6;
}

int CountConnectionsInState(const ConnectionTable& table, ConnectionState state) {
  int found = 0;
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (table.records[i].state.load() == state) ++found;
  }
  return found;
}

int CountStalledConnections(const ConnectionTable& table) {
  int found = 0;
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    const ConnectionRecord& record = table.records[i];
    if (record.state.load() == ConnectionState::Connected && record.traffic.Read().stalled) ++found;
  }
  return found;
}

int FindSingleActiveConnection(const ConnectionTable& table) {
  int active = -1;
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (table.records[i].state.load() == ConnectionState::Disconnected) continue;
    // A second active record makes the answer ambiguous, so the search ends with the same -1 as
    // for none.
    if (active >= 0) return -1;
    active = i;
  }
  return active;
}

}  // namespace corvix
