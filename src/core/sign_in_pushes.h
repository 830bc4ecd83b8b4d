#pragma once
// A sign-in page the server pushes reaches the program twice when it can: over the management channel and
// in the daemon's printed line (at verb 3 or more), in either order. Each push opens the page once: a
// delivery opens it only when its source has now seen that page more often than the other source has.
// Not locked: the run's holder keeps one lock around it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvix {

enum class PageSource { Channel, Output };

class SignInPushes {
 public:
  // True when this delivery of `url` is a push not opened yet.
  bool Take(PageSource source, std::string_view url);

 private:
  struct Seen {
    std::string url;
    unsigned channel = 0;
    unsigned output = 0;
  };
  // The pages of the latest pushes: a server pushes one or two per sign-in, so a few are plenty, and the
  // oldest goes when more come.
  static constexpr std::size_t kPagesKept = 8;
  std::vector<Seen> seen_;
};

}  // namespace corvix
