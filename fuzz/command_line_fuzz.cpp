// The program's command line: any arguments, with or without a package in first place.
#include "command_line.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  // Only the lowest bit counts: 3 gives true, 2 false, and an empty input reads as 0, so false.
  const bool packageFirst = (input.Byte() & 1) != 0;
  std::vector<std::string> args{"corvixgui.exe"};
  // Up to 120 texts follow the program name, enough to push connect_list towards the limit of 50
  // asserted below.
  for (std::string& text : input.Texts(120)) args.push_back(std::move(text));
  corvix::Settings settings;
  const corvix::CommandLineOutcome outcome = corvix::ParseArguments(
      settings, args, [&](const std::string& argument) { return packageFirst && argument == args[1]; });
  FUZZ_ASSERT(settings.connect_list.size() <= 50);
  if (outcome.kind == corvix::CommandLineOutcome::Kind::ShowMessage) FUZZ_ASSERT(outcome.messageId != 0);
  return 0;
}
