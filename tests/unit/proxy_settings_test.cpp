/*
 * Checks how proxy settings are read from and written to their stored texts, and where the
 * credentials file goes. ProxySourceFromText and ProxyFlagFromText read a text by its first
 * character; ProxyRegistryValues goes the other way and lists names and texts in a fixed order.
 * ProxyAuthFilePath and RunProxyAuthFilePath build the file's path and give an empty one, not a
 * shortened one, when it would be too long.
 */
#include "proxy_settings.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

TEST(ProxySettingsTexts, SourceIsReadFromTheFirstCharacter) {
  // Nothing is trimmed, and unknown characters fall back to 0: 21 reads as 2, while a blank before
  // the 1 gives 0.
  const std::pair<const char*, int> cases[] = {{"", 0},  {"0", 0}, {"1", 1},  {"2", 2}, {"3", 3},
                                               {"4", 0}, {"x", 0}, {"21", 2}, {" 1", 0}};
  for (const auto& [text, source] : cases) EXPECT_EQ(ProxySourceFromText(text), source) << text;
}

TEST(ProxySettingsTexts, FlagsAreOnlyOnForALeadingOne) {
  const std::pair<const char*, int> cases[] = {{"", 0}, {"0", 0}, {"1", 1}, {"10", 1}, {"2", 0}, {"y", 0}};
  for (const auto& [text, flag] : cases) EXPECT_EQ(ProxyFlagFromText(text), flag) << text;
}

ProxySettings Sample(int source) {
  ProxySettings settings;
  settings.proxy_source = source;
  settings.proxy_type = kProxySocks;
  settings.proxy_http_auth = 1;
  settings.proxy_http_address = "10.0.0.5";
  settings.proxy_http_port = "3128";
  settings.proxy_socks_address = "192.168.1.1";
  settings.proxy_socks_port = "1080";
  return settings;
}

TEST(ProxyRegistryValues, ListsTheSevenValuesInWritingOrder) {
  const auto values = ProxyRegistryValues(Sample(kProxyManual));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"proxy_source", "2"},       {"proxy_type", "1"},
      {"proxy_http_auth", "1"},    {"proxy_http_address", "10.0.0.5"},
      {"proxy_http_port", "3128"}, {"proxy_socks_address", "192.168.1.1"},
      {"proxy_socks_port", "1080"}};
  // A size mismatch ends the test here; otherwise the loop could read past the end of expected.
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].first, expected[i].first);
    EXPECT_EQ(values[i].second, expected[i].second);
  }
}

TEST(ProxyRegistryValues, StoresNoChosenSourceAsConfigFile) {
  // Index 0 is proxy_source, as the order test above fixes.
  EXPECT_EQ(ProxyRegistryValues(Sample(kProxyNone))[0].second, "0");
  EXPECT_EQ(ProxyRegistryValues(Sample(kProxyConfigFile))[0].second, "0");
  EXPECT_EQ(ProxyRegistryValues(Sample(kProxyInternetExplorer))[0].second, "1");
}

TEST(ProxyAuthFilePath, FollowsTheTemporaryFolderAndNamesNoFileItCannotHold) {
  EXPECT_EQ(ProxyAuthFilePath("C:\\TEMP\\"), "C:\\TEMP\\openvpn_authfile.txt");
  EXPECT_EQ(ProxyAuthFilePath(""), "");
  const std::string usualFolder = "C:\\Users\\alexandra.whitfield\\AppData\\Local\\Temp\\";
  EXPECT_EQ(ProxyAuthFilePath(usualFolder), usualFolder + "openvpn_authfile.txt");
  // 259 characters fit, 260 do not: the file calls take no longer path.
  EXPECT_EQ(ProxyAuthFilePath("C:\\" + std::string(235, 't') + "\\"),
            "C:\\" + std::string(235, 't') + "\\openvpn_authfile.txt");
  // Above, 3 + 235 + 1 characters of folder and 20 of file name make 259. One more t makes 260,
  // and the path comes back empty.
  EXPECT_EQ(ProxyAuthFilePath("C:\\" + std::string(236, 't') + "\\"), "");
}

TEST(RunProxyAuthFilePath, GivesEachRunItsOwnFile) {
  // The tag goes before the extension, after an underscore. With 225 t's the base has 3 + 225 + 1
  // + 20 = 249 characters and _1234567890 adds 11, which makes 260 and gives an empty path; with
  // 224 it is 259 and fits. An empty base stays empty.
  const struct {
    std::string base;
    std::string tag;
    std::string expected;
  } cases[] = {
      {"C:\\TEMP\\openvpn_authfile.txt", "12_0_1", "C:\\TEMP\\openvpn_authfile_12_0_1.txt"},
      {"C:\\TEMP\\openvpn_authfile.txt", "12_1_1", "C:\\TEMP\\openvpn_authfile_12_1_1.txt"},
      {"", "12_0_1", ""},
      // 259 characters fit, 260 do not.
      {"C:\\" + std::string(225, 't') + "\\openvpn_authfile.txt", "1234567890", ""},
      {"C:\\" + std::string(224, 't') + "\\openvpn_authfile.txt", "1234567890",
       "C:\\" + std::string(224, 't') + "\\openvpn_authfile_1234567890.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunProxyAuthFilePath(c.base, c.tag), c.expected) << c.base << " " << c.tag;
}

}  // namespace
}  // namespace corvix
