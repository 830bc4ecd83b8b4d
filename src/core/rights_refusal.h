#pragma once
// Refusals for lack of administrator rights: recognising a route program's, and telling the user about
// each kind once per program run. A standard user's token does not change while the program runs, so
// a refusal seen once would only come again.
#include <atomic>
#include <string>
#include <vector>

namespace corvix {

enum class RightsKind { Routes, ServiceControl };

// Whether a route program's output says the system refused it: a line that holds one of `refusalTexts`
// (the system's own texts for access denied and elevation required, in the user's language), compared
// without regard to ASCII case. An empty text matches nothing, so a text the system could not give
// never makes every command look refused.
bool OutputSaysRefused(const std::vector<std::string>& lines, const std::vector<std::string>& refusalTexts);

// Whichever thread sees a refusal first tells the user; the later ones of that kind stay silent.
class RightsNotices {
 public:
  // True for the first refusal of `kind` only.
  bool First(RightsKind kind);
  // Whether a refusal of `kind` has been seen.
  bool Seen(RightsKind kind) const;

 private:
  std::atomic<bool> seen_[2] = {};
};

RightsNotices& TheRightsNotices();

}  // namespace corvix
