/*
 * Checks how the start setting is read from its word, and how that setting, the daemon's age, the
 * configuration's own channel and an answering service together decide the way a run starts.
 */
#include "start_way.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

TEST(DaemonStartSetting, TakesTheThreeWordsInAnyCase) {
  EXPECT_EQ(ParseDaemonStartSetting("auto"), DaemonStartSetting::Auto);
  EXPECT_EQ(ParseDaemonStartSetting("Service"), DaemonStartSetting::Service);
  EXPECT_EQ(ParseDaemonStartSetting("DIRECT"), DaemonStartSetting::Direct);
  // Only the whole word counts: prefixes, longer words and a trailing blank are refused.
  for (const char* bad : {"", "servic", "service ", "1", "directly"}) {
    EXPECT_FALSE(ParseDaemonStartSetting(bad)) << bad;
  }
}

// An older daemon is started directly even when the setting asks for the service, so a silent
// service is then no error. A channel of the configuration's own turns only Auto away from the
// service.
TEST(DecideStartWay, TheServiceOnlyForATodaysDaemonAndOnlyWhenItAnswers) {
  using D = DaemonStartSetting;
  using W = StartWay;
  const struct {
    D setting;
    bool older, ownChannel, answers;
    W way;
  } cases[] = {
      {D::Auto, false, false, true, W::Service},
      {D::Auto, false, false, false, W::Direct},
      {D::Auto, false, true, true, W::Direct},  // the configuration keeps its own channel
      {D::Auto, true, false, true, W::Direct},
      {D::Service, false, false, true, W::Service},
      {D::Service, false, false, false, W::ServiceMissing},
      {D::Service, false, true, true, W::Service},
      {D::Service, true, false, false, W::Direct},
      {D::Direct, false, false, true, W::Direct},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideStartWay(c.setting, c.older, c.ownChannel, c.answers), c.way)
        << static_cast<int>(c.setting) << c.older << c.ownChannel << c.answers;
  }
}

}  // namespace
}  // namespace corvix
