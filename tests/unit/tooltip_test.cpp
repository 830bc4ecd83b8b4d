/*
 * Exercises ComposeTooltip, which turns a list of connections, a set of text pieces and the month
 * names into one tip of at most 127 characters. Small builders stack up: Entry makes a bare
 * connection, Carried adds byte counts and Stalled adds a quiet time, so a case states just what
 * matters to it. The constants at the top fix the texts and one start time for all entries. Tips
 * written out in full check order, separators and cuts at once.
 */
#include "tooltip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

using S = ConnectionState;

const MonthNames kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The pieces bring their own line breaks and trailing blanks, so the tip is a plain joining of
// them; with nothing active the title stands alone and keeps its blank. The values are positional
// and must follow the member order of TooltipTexts. The last three are printf-style templates.
const TooltipTexts kCatalogue = {
    "CorVix GUI ",       "\nConnected to: ",    "\nConnecting to: ",          "\nConnected since: ",
    "\nAssigned IP: %s", "\n%s: %s in, %s out", ", nothing received for %d s"};

// A fixed start time instead of the current clock lets the expected tips contain the literal "Mar
// 05 14:07".
const double kMarch5At1407 = OleDateFromCalendar({2026, 3, 5, 14, 7, 0});

// Fills the first four members only. The traffic and stall members keep their defaults, and the
// cases that expect no traffic line rely on that.
TooltipEntry Entry(S state, std::string name, std::string ip = {}) {
  return {state, std::move(name), kMarch5At1407, std::move(ip)};
}

// The start time and address appear only while exactly one connection is connected: with "a" and
// "b" both connected, their addresses are left out. Names keep the order of the entries, so a
// reconnecting "a" comes before a connecting "c".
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

// Title and heading take 11 + 16 = 27 characters and the 26 names with their separators 26 * 8 +
// 25 * 2 = 258, so the uncut tip would have 285. The first 38 characters are those 27, then
// "aaaaaaaa", ", " and one "b".
TEST(ComposeTooltip, CutsTheTipAt127Characters) {
  std::vector<TooltipEntry> entries;
  for (char name = 'a'; name <= 'z'; ++name) entries.push_back(Entry(S::Connecting, std::string(8, name)));
  const std::string full = ComposeTooltip(entries, kCatalogue, kEnglishMonths);
  ASSERT_EQ(full.size(), 127u);
  EXPECT_EQ(full.substr(0, 38), "CorVix GUI \nConnecting to: aaaaaaaa, b");
}

// The second and third cases blank the other texts so that the tip stays under 127 characters and
// the shorter limit of a single text shows. The heading is cut to 100 characters before the name
// is added. The address line ends at 99, which is 8 of address and 91 dashes, after the 13
// characters of "xMar 05 14:07".
TEST(ComposeTooltip, CutsEachTextToItsLoadedLength) {
  const std::string longText(300, '-');
  const std::vector<TooltipEntry> single = {Entry(S::Connected, "x", "10.8.0.6")};
  const std::vector<TooltipEntry> connecting = {Entry(S::Connecting, "x")};

  TooltipTexts longTitle = kCatalogue;
  longTitle.title = longText;
  EXPECT_EQ(ComposeTooltip(single, longTitle, kEnglishMonths), std::string(127, '-'));

  TooltipTexts longHeading = {"", "", longText, "", "", "", ""};
  EXPECT_EQ(ComposeTooltip(connecting, longHeading, kEnglishMonths), std::string(100, '-') + "x");

  TooltipTexts longIpTemplate = {"", "", "", "", "%s" + longText, "", ""};
  EXPECT_EQ(ComposeTooltip(single, longIpTemplate, kEnglishMonths),
            "xMar 05 14:07" + ("10.8.0.6" + std::string(91, '-')));
}

// The traffic lines stay when a second connection is connected, although the start time and
// address then go. 1536 bytes are 1.5 * 1024, hence "1.50 KB"; home.received is never set and must
// read as "0 B".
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

// Sets hasTraffic even for zero counts, so that a connected run which carried nothing still gets
// its "0 B in, 0 B out" line.
TooltipEntry Carried(S state, std::string name, std::string ip, std::uint64_t received, std::uint64_t sent) {
  TooltipEntry entry = Entry(state, std::move(name), std::move(ip));
  entry.hasTraffic = true;
  entry.received = received;
  entry.sent = sent;
  return entry;
}

// Takes the entry by value, so the shared office and home entries stay unstalled for the other
// cases.
TooltipEntry Stalled(TooltipEntry entry, std::uint64_t seconds) {
  entry.stalled = true;
  entry.quietSeconds = seconds;
  return entry;
}

// A stalled connection's line says how long nothing came in, and comes first among the details: beside a
// fine connection the tip tells which one it is, and alone its line outlasts the cut at 127 characters.
TEST(ComposeTooltip, AStalledConnectionsLineComesFirstAndSaysHowLong) {
  const TooltipEntry office = Carried(S::Connected, "office", "10.8.0.6", 1536, 5u << 20);
  const TooltipEntry home = Carried(S::Connected, "home", "10.9.0.6", 2048, 4096);
  // The cut case adds up to the limit: 32 characters up to "office", 61 for the stall line, 30 for
  // the start time, and the 4 of "\nAss" make 127. The capped case stops at 2147483647, the
  // largest value the template's %d can print.
  const struct {
    const char* name;
    std::vector<TooltipEntry> entries;
    std::string tip;
  } cases[] = {
      {"one stalled beside one fine",
       {office, Stalled(home, 42)},
       "CorVix GUI \nConnected to: office, home\nhome: 2.00 KB in, 4.00 KB out, nothing received for 42 s"
       "\noffice: 1.50 KB in, 5.00 MB out"},
      {"alone, the stall outlasts the cut",
       {Stalled(office, 3600)},
       "CorVix GUI \nConnected to: office\noffice: 1.50 KB in, 5.00 MB out, nothing received for 3600 s"
       "\nConnected since: Mar 05 14:07\nAss"},
      {"a stall of a run that is no longer connected is not shown",
       {Stalled(Carried(S::Reconnecting, "office", "", 1, 2), 30)},
       "CorVix GUI \nConnecting to: office"},
      {"seconds beyond a 32-bit number are capped",
       {Stalled(Carried(S::Connected, "a", "", 0, 0), UINT64_MAX)},
       "CorVix GUI \nConnected to: a\na: 0 B in, 0 B out, nothing received for 2147483647 s"
       "\nConnected since: Mar 05 14:07"},
  };
  for (const auto& c : cases) {
    const std::string tip = ComposeTooltip(c.entries, kCatalogue, kEnglishMonths);
    EXPECT_EQ(tip, c.tip) << c.name;
    EXPECT_LE(tip.size(), 127u) << c.name;
  }
}

}  // namespace
}  // namespace corvix
