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

int CountConnectionsInState(const ConnectionTable& table, ConnectionState state) {
  int found = 0;
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (table.records[i].state.load() == state) ++found;
  }
  return found;
}

int FindSingleActiveConnection(const ConnectionTable& table) {
  int active = -1;
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (table.records[i].state.load() == ConnectionState::Disconnected) continue;
    if (active >= 0) return -1;
    active = i;
  }
  return active;
}

}  // namespace corvix
