// Registry values of the settings: numbers in their ranges, defaults built from folders of any text.
#include "fuzz_input.h"
#include "settings_rules.h"

// The two folders are drawn first, then one text per rule, so the order of SettingRules() decides
// which rule a stretch of the input reaches.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const std::string installDir = input.Text();
  const std::string windowsDir = input.Text();
  for (const corvix::SettingRule& rule : corvix::SettingRules()) {
    const std::string text = input.Text();
    if (rule.numeric) {
      const std::optional<int> value = corvix::ParseSettingNumber(text, rule.numeric->min, rule.numeric->max);
      // A refused text passes without a check; a parsed number may equal either bound.
      if (value) FUZZ_ASSERT(*value >= rule.numeric->min && *value <= rule.numeric->max);
    }
    (void)corvix::DefaultSettingText(rule, installDir, windowsDir);
  }
  // The rest may be empty, and the result must still end in a backslash.
  const std::string folder = corvix::WithTrailingBackslash(input.Rest());
  FUZZ_ASSERT(!folder.empty() && folder.back() == '\\');
  return 0;
}
