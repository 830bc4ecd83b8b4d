/*
 * Counts each page's deliveries per source and lets a delivery open the page only when its source
 * is ahead.
 */
#include "sign_in_pushes.h"

#include <algorithm>

namespace corvix {

bool SignInPushes::Take(PageSource source, std::string_view url) {
  auto found = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& seen) { return seen.url == url; });
  if (found == seen_.end()) {
    if (seen_.size() == kPagesKept) seen_.erase(seen_.begin());
    seen_.push_back(Seen{std::string(url)});
    found = seen_.end() - 1;
  }
  unsigned& mine = source == PageSource::Channel ? found->channel : found->output;
  const unsigned other = source == PageSource::Channel ? found->output : found->channel;
  // Counted before comparing: channel 1 against output 0 opens, the output's 1 against 1 does not.
  return ++mine > other;
}

}  // namespace corvix
