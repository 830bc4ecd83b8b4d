// The tooltip and the tray menu composed from hostile configuration names and addresses, and the
// message formatter with any template.
#include "fuzz_input.h"
#include "menu_layout.h"
#include "message_format.h"
#include "tooltip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const unsigned flags = input.Byte();
  corvix::TooltipTexts texts{input.Text(), input.Text(), input.Text(), input.Text(), input.Text()};
  std::vector<corvix::TooltipEntry> entries;
  std::vector<std::string> names;
  while (!input.Empty() && entries.size() < corvix::kMaxConnections) {
    corvix::TooltipEntry entry;
    entry.state = static_cast<corvix::ConnectionState>(input.Byte() % 7);
    entry.connectedSince = static_cast<double>(input.Byte()) * 331.7 - 10000.0;
    entry.name = input.Text();
    entry.ip = input.Text();
    names.push_back(entry.name);
    entries.push_back(std::move(entry));
  }
  corvix::MonthNames months;
  for (std::size_t i = 0; i < months.size(); ++i) months[i] = i < names.size() ? names[i] : "M";
  try {
    FUZZ_ASSERT(corvix::ComposeTooltip(entries, texts, months).size() <= corvix::kTooltipCapacity);
  } catch (const corvix::MessageFormatError&) {
    // A template with placeholders the tip does not fill is refused, not crashed on.
  }
  corvix::MenuFlags menuFlags;
  menuFlags.serviceOnly = flags & 1;
  menuFlags.allowService = flags & 2;
  menuFlags.allowProxy = flags & 4;
  menuFlags.allowEdit = flags & 8;
  menuFlags.autoConnect = flags & 16;
  menuFlags.autoRun = flags & 32;
  (void)corvix::BuildTrayMenuLayout(names, menuFlags);
  for (const std::string& name : names) {
    try {
      const std::string text = corvix::FormatMessageText(256, name, {name, std::int64_t{flags}});
      FUZZ_ASSERT(text.size() <= 255);
    } catch (const corvix::MessageFormatError&) {
    }
  }
  return 0;
}
