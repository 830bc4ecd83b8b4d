#include "tooltip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

using S = ConnectionState;

const MonthNames kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const TooltipTexts kCatalogue = {"CorVix GUI ",
                                 "\nConnected to: ", "\nConnecting to: ", "\nConnected since: ", "\nAssigned IP: %s",
                                 "\n%s: %s in, %s out"};

const double kMarch5At1407 = OleDateFromCalendar({2026, 3, 5, 14, 7, 0});

TooltipEntry Entry(S state, std::string name, std::string ip = {}) {
  return {state, std::move(name), kMarch5At1407, std::move(ip)};
}

TEST(ComposeTooltip, ListsConnectedAndConnecting) {
  const struct {
    const char* name;
    std::vector<TooltipEntry> entries;
    std::string tip;
  } cases[] = {
      {"nothing active", {Entry(S::Disconnected, "office"), Entry(S::Suspended, "home")}, "CorVix GUI "},
      {"one connected with address, one connecting",
       {Entry(S::Connected, "office", "10.8.0.6"), Entry(S::Connecting, "home")},
       "CorVix GUI \nConnected to: office\nConnecting to: home\nConnected since: Mar 05 14:07\n"
       "Assigned IP: 10.8.0.6"},
      {"two connected",
       {Entry(S::Connected, "a", "10.8.0.6"), Entry(S::Connected, "b", "10.9.0.6")},
       "CorVix GUI \nConnected to: a, b"},
      {"one connected without address",
       {Entry(S::Connected, "office")},
       "CorVix GUI \nConnected to: office\nConnected since: Mar 05 14:07"},
      {"reconnecting counts as connecting, stopping is not listed",
       {Entry(S::Reconnecting, "a"), Entry(S::Disconnecting, "b"), Entry(S::Connecting, "c")},
       "CorVix GUI \nConnecting to: a, c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeTooltip(c.entries, kCatalogue, kEnglishMonths), c.tip) << c.name;
  }
}

TEST(ComposeTooltip, CutsTheTipAt127Characters) {
  std::vector<TooltipEntry> entries;
  for (char name = 'a'; name <= 'z'; ++name) entries.push_back(Entry(S::Connecting, std::string(8, name)));
  const std::string full = ComposeTooltip(entries, kCatalogue, kEnglishMonths);
  ASSERT_EQ(full.size(), 127u);
  EXPECT_EQ(full.substr(0, 38), "CorVix GUI \nConnecting to: aaaaaaaa, b");
}

TEST(ComposeTooltip, CutsEachTextToItsLoadedLength) {
  const std::string longText(300, '-');
  const std::vector<TooltipEntry> single = {Entry(S::Connected, "x", "10.8.0.6")};
  const std::vector<TooltipEntry> connecting = {Entry(S::Connecting, "x")};

  TooltipTexts longTitle = kCatalogue;
  longTitle.title = longText;
  EXPECT_EQ(ComposeTooltip(single, longTitle, kEnglishMonths), std::string(127, '-'));

  TooltipTexts longHeading = {"", "", longText, "", "", ""};
  EXPECT_EQ(ComposeTooltip(connecting, longHeading, kEnglishMonths), std::string(100, '-') + "x");

  TooltipTexts longIpTemplate = {"", "", "", "", "%s" + longText, ""};
  EXPECT_EQ(ComposeTooltip(single, longIpTemplate, kEnglishMonths),
            "xMar 05 14:07" + ("10.8.0.6" + std::string(91, '-')));
}

TEST(ComposeTooltip, ShowsWhatEachConnectedRunCarried) {
  TooltipEntry office = Entry(S::Connected, "office", "10.8.0.6");
  office.hasTraffic = true;
  office.received = 1536;
  office.sent = 5u << 20;
  TooltipEntry home = Entry(S::Connected, "home");
  home.hasTraffic = true;
  home.sent = 12;
  TooltipEntry connecting = Entry(S::Connecting, "lab");
  connecting.hasTraffic = true;  // not connected yet: its bytes are not shown
  EXPECT_EQ(ComposeTooltip({office}, kCatalogue, kEnglishMonths),
            "CorVix GUI \nConnected to: office\nConnected since: Mar 05 14:07\nAssigned IP: 10.8.0.6"
            "\noffice: 1.50 KB in, 5.00 MB out");
  EXPECT_EQ(ComposeTooltip({office, home, connecting}, kCatalogue, kEnglishMonths),
            "CorVix GUI \nConnected to: office, home\nConnecting to: lab\noffice: 1.50 KB in, 5.00 MB out"
            "\nhome: 0 B in, 12 B out");
}

}  // namespace
}  // namespace corvix
