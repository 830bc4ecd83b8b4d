/*
 * Checks FormatMessageText, which fills the placeholders of a template from typed arguments and
 * cuts the result to a buffer size, and WithSystemReason, which adds a system error text and its
 * number to a message. Arguments hold either a text or a 64-bit integer, and a placeholder of the
 * wrong type or without an argument throws MessageFormatError.
 */
#include "message_format.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

// In the rejection test nothing is returned to compare, so there expected holds the reason that is
// printed when no exception comes.
struct FormatCase {
  const char* templateText;
  MessageArgs args;
  const char* expected;
};

TEST(FormatMessageText, FillsPlaceholdersFromLeftToRight) {
  // Integers arrive with 64 bits but print as 32-bit values: -16 under %lx gives fffffff0, not
  // sixteen digits, and 0xC0000005 under %ld gives 3221225477 - 4294967296 = -1073741819.
  const FormatCase cases[] = {
      {"Error starting log-viewer: %s",
       {std::string("C:\\a b\\viewer.exe")},
       "Error starting log-viewer: C:\\a b\\viewer.exe"},
      {"OpenSCManager failed (%d)", {std::int64_t{1060}}, "OpenSCManager failed (1060)"},
      {"Connect Script failed. (exitcode=%ld)", {std::int64_t{-2}}, "Connect Script failed. (exitcode=-2)"},
      {"(0x%lx)", {std::int64_t{0x50000}}, "(0x50000)"},
      {"(0x%lx)", {std::int64_t{0}}, "(0x0)"},
      {"(0x%lx)", {std::int64_t{0xDEADBEEF}}, "(0xdeadbeef)"},
      {"%lx", {std::int64_t{-1}}, "ffffffff"},
      {"%lx", {std::int64_t{-16}}, "fffffff0"},
      {"%ld", {std::int64_t{0xC0000005}}, "-1073741819"},  // an exit code read as a 32-bit signed value
      {"exe='%s' cmdline='%s' dir='%d'",
       {std::string("a"), std::string("b"), std::int64_t{7}},
       "exe='a' cmdline='b' dir='7'"},
      {"CorVix GUI is already running.", NoMessageArgs(), "CorVix GUI is already running."},
      {"%s%s", {std::string("%d"), std::string("x")}, "%dx"},  // inserted text is not formatted again
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatMessageText(256, c.templateText, c.args), c.expected) << c.templateText;
  }
}

TEST(FormatMessageText, CutsTheResultToTheBuffer) {
  // The text before the name has 41 characters, so with the 200 of the name the cut at 255 falls
  // 14 characters into the text that follows it.
  const std::string name(200, 'n');
  const char* duplicateTemplate =
      "There already exist a config file named '%s'. You cannot have multiple config files with the same name, "
      "even if they reside in diffrent folders.";
  const std::string full = "There already exist a config file named '" + name +
                           "'. You cannot have multiple config files with the same name, even if they reside in "
                           "diffrent folders.";

  const std::string shown = FormatMessageText(256, duplicateTemplate, {name});

  EXPECT_EQ(shown.size(), 255u);
  EXPECT_EQ(shown, full.substr(0, 255));
  // The size includes the terminating zero: 4 leaves three characters, 1 leaves none. Size 0 must
  // also give an empty text, since taking one from it would leave no valid length.
  EXPECT_EQ(FormatMessageText(4, "%d", {std::int64_t{-12345}}), "-12");
  EXPECT_EQ(FormatMessageText(1, "abc", NoMessageArgs()), "");
  EXPECT_EQ(FormatMessageText(0, "abc", NoMessageArgs()), "");
}

TEST(FormatMessageText, RejectsMissingOrMismatchedArguments) {
  const FormatCase cases[] = {
      {"%s", {std::int64_t{1}}, "text for a number"},
      {"%d", {std::string("1")}, "number for a text"},
      {"%lx", {std::string("1")}, "number for a hex value"},
      {"%s and %s", {std::string("one")}, "second argument missing"},
      {"%d", {}, "no arguments"},
      {"cut %s", {std::int64_t{1}}, "checked even where the text is cut"},
  };
  for (const FormatCase& c : cases) {
    // Size 4 keeps three characters, so in "cut %s" the placeholder lies wholly behind the cut. It
    // must throw all the same, so a wrong argument shows up whatever the buffer size.
    EXPECT_THROW(FormatMessageText(4, c.templateText, c.args), MessageFormatError) << c.expected;
  }
}

TEST(WithSystemReason, AddsTheSystemTextWithoutItsLineEndAndTheNumber) {
  // Blanks before the line end go too, and a system text with nothing left adds no second space
  // before the bracket. The largest number must print unsigned, not as -1.
  const struct {
    const char* systemText;
    std::uint32_t error;
    const char* expected;
  } cases[] = {
      {"The system cannot find the file specified.\r\n", 2,
       "start failed: The system cannot find the file specified. (error 2)"},
      {"Access is denied. \r\n\r\n", 5, "start failed: Access is denied. (error 5)"},
      {"", 1234567, "start failed: (error 1234567)"},
      {"\r\n", 4294967295u, "start failed: (error 4294967295)"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithSystemReason("start failed", c.error, c.systemText), c.expected) << c.error;
}

}  // namespace
}  // namespace corvix
