/*
 * Checks two rules behind a proxy dialog as plain functions, without a window.
 * ProxyDialogEnablingFor turns the clicked button and the chosen type into the controls to enable,
 * and ValidateProxyFields turns the filled fields into the number of the first problem's message,
 * or nothing. Both are driven by tables whose rows run as separate tests. Two further tests cover
 * what validation has to ignore: the fields of the type not chosen, and the fields as a whole when
 * the proxy is not manual.
 */
#include "proxy_dialog_rules.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

using Click = ProxyDialogClick;

struct EnablingCase {
  Click clicked;
  bool httpSelected;
  // Empty after a click on Http or Socks: the result then says nothing about the type buttons,
  // which is not the same as false.
  std::optional<bool> typeButtons;
  bool httpFields;
  bool httpPrompt;
  bool socksFields;
};

class EnablingTest : public ::testing::TestWithParam<EnablingCase> {};

TEST_P(EnablingTest, FollowsTheClickedButton) {
  const EnablingCase& row = GetParam();
  const ProxyDialogEnabling enabling = ProxyDialogEnablingFor(row.clicked, row.httpSelected);
  EXPECT_EQ(enabling.typeButtons, row.typeButtons);
  EXPECT_EQ(enabling.httpFields, row.httpFields);
  EXPECT_EQ(enabling.httpPrompt, row.httpPrompt);
  EXPECT_EQ(enabling.socksFields, row.socksFields);
}

// httpSelected changes the outcome only for Manual, where true opens the HTTP fields and prompt
// and false the SOCKS fields. System enables the prompt without the HTTP fields, whichever type is
// chosen.
INSTANTIATE_TEST_SUITE_P(Clicks, EnablingTest,
                         ::testing::Values(EnablingCase{Click::ConfigFile, true, false, false, false, false},
                                           EnablingCase{Click::ConfigFile, false, false, false, false, false},
                                           EnablingCase{Click::System, true, false, false, true, false},
                                           EnablingCase{Click::System, false, false, false, true, false},
                                           EnablingCase{Click::Manual, true, true, true, true, false},
                                           EnablingCase{Click::Manual, false, true, false, false, true},
                                           EnablingCase{Click::Http, true, std::nullopt, true, true, false},
                                           EnablingCase{Click::Socks, false, std::nullopt, false, false, true}));

// The conditional picks the member itself, not a copy, so the assignments fill only the chosen
// type's fields and the other type keeps its defaults.
ProxyDialogFields Fields(bool http, const char* address, const char* port) {
  ProxyDialogFields fields;
  fields.manualSelected = true;
  fields.httpSelected = http;
  (http ? fields.httpAddress : fields.socksAddress) = address;
  (http ? fields.httpPort : fields.socksPort) = port;
  return fields;
}

struct ValidationCase {
  bool http;
  const char* address;
  const char* port;
  std::optional<unsigned> message;
};

class ValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidationTest, ShowsTheFirstProblem) {
  const ValidationCase& row = GetParam();
  EXPECT_EQ(ValidateProxyFields(Fields(row.http, row.address, row.port)), row.message)
      << (row.http ? "HTTP " : "SOCKS ") << row.address << " " << row.port;
}

// The address is checked before the port, so the HTTP row with both empty gives 1601, not 1602.
// The port may run from 1 to 65535; leading zeros pass, as in 00080, but a blank or a sign does
// not. An address with a blank or a leading hyphen gives 1610 for HTTP and 1611 for SOCKS.
INSTANTIATE_TEST_SUITE_P(
    Fields, ValidationTest,
    ::testing::Values(
        ValidationCase{true, "10.0.0.5", "3128", std::nullopt}, ValidationCase{true, "", "3128", 1601u},
        ValidationCase{true, "", "", 1601u}, ValidationCase{true, "10.0.0.5", "", 1602u},
        ValidationCase{true, "10.0.0.5", "0", 1603u}, ValidationCase{true, "10.0.0.5", "65536", 1603u},
        ValidationCase{true, "10.0.0.5", "abc", 1603u}, ValidationCase{true, "10.0.0.5", "8o80", 1603u},
        ValidationCase{true, "10.0.0.5", "-80", 1603u}, ValidationCase{true, "10.0.0.5", " 80", 1603u},
        ValidationCase{true, "10.0.0.5", "999999", 1603u}, ValidationCase{true, "10.0.0.5", "65535", std::nullopt},
        ValidationCase{true, "10.0.0.5", "1", std::nullopt}, ValidationCase{true, "10.0.0.5", "00080", std::nullopt},
        ValidationCase{true, "10.0.0.5 --up x.bat", "3128", 1610u}, ValidationCase{true, "--up", "3128", 1610u},
        ValidationCase{true, "a\"b", "3128", 1610u}, ValidationCase{false, "192.168.1.1", "1080", std::nullopt},
        ValidationCase{false, "", "1080", 1604u}, ValidationCase{false, "192.168.1.1", "", 1605u},
        ValidationCase{false, "192.168.1.1", "0", 1606u}, ValidationCase{false, "192.168.1.1", "65536", 1606u},
        ValidationCase{false, "192.168.1.1", "x", 1606u}, ValidationCase{false, "-x", "1080", 1611u},
        ValidationCase{false, "a b", "1080", 1611u}));

TEST(ValidateProxyFields, ChecksOnlyTheSelectedType) {
  // The type not chosen holds values that would fail if they were checked: an empty address with
  // port abc, and later the address --bad.
  ProxyDialogFields fields = Fields(false, "192.168.1.1", "1080");
  fields.httpAddress = "";
  fields.httpPort = "abc";
  EXPECT_EQ(ValidateProxyFields(fields), std::nullopt);
  fields = Fields(true, "10.0.0.5", "3128");
  fields.socksAddress = "--bad";
  EXPECT_EQ(ValidateProxyFields(fields), std::nullopt);
}

TEST(ValidateProxyFields, PassesAtOnceWhenTheProxyIsNotManual) {
  ProxyDialogFields fields = Fields(true, "", "");
  fields.manualSelected = false;
  EXPECT_EQ(ValidateProxyFields(fields), std::nullopt);
}

}  // namespace
}  // namespace corvix
