#include "sign_in_pushes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

constexpr PageSource C = PageSource::Channel;
constexpr PageSource O = PageSource::Output;

struct Delivery {
  PageSource source;
  std::string url;
  bool opens;
};

// Each push comes over the channel, in the printed line, or both, in either order: the page opens once per
// push, from whichever source brings it first.
TEST(SignInPushes, EachPushOpensItsPageOnce) {
  const std::string a = "https://sso.example.com/a";
  const std::string b = "https://sso.example.com/b";
  const struct {
    const char* name;
    std::vector<Delivery> deliveries;
  } cases[] = {
      {"both sources, channel first", {{C, a, true}, {O, a, false}}},
      {"both sources, printed line first", {{O, a, true}, {C, a, false}}},
      {"the channel only (verb 1)", {{C, a, true}, {C, a, true}, {C, a, true}}},
      {"the printed line only (no channel)", {{O, a, true}, {O, a, true}}},
      {"two pushes of the same page, each by both", {{C, a, true}, {O, a, false}, {O, a, true}, {C, a, false}}},
      {"the second push overtakes the first's late copy", {{C, a, true}, {C, b, true}, {O, a, false}, {O, b, false}}},
      {"a page too long for the channel comes in the printed line", {{O, b, true}, {C, a, true}, {O, a, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SignInPushes pushes;
    for (std::size_t i = 0; i < c.deliveries.size(); ++i) {
      const Delivery& d = c.deliveries[i];
      EXPECT_EQ(pushes.Take(d.source, d.url), d.opens) << "delivery " << i;
    }
  }
}

// A server that pushes page after page keeps only the latest few in memory; an old one that comes back
// counts as new.
TEST(SignInPushes, KeepsOnlyTheLatestPages) {
  const auto page = [](int i) { return "https://sso.example.com/" + std::to_string(i); };
  SignInPushes pushes;
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(pushes.Take(C, page(i)));
  // The printed copies come late: those of the latest eight pushes are known, older ones are not.
  EXPECT_FALSE(pushes.Take(O, page(999)));
  EXPECT_FALSE(pushes.Take(O, page(992)));
  EXPECT_TRUE(pushes.Take(O, page(991)));
  EXPECT_TRUE(pushes.Take(O, page(0)));
}

}  // namespace
}  // namespace corvix
