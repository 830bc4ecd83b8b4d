// The daemon's route lines, the route check over any listing, the exclude file and the listing format:
// no route command is ever made from text that is not an address or a plain route addition.
#include <cstring>

#include "exclude_list.h"
#include "fuzz_input.h"
#include "route_check.h"
#include "route_lines.h"
#include "route_listing.h"

namespace {

std::uint32_t Word(corvix::fuzz::FuzzInput& input) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | input.Byte();
  return value;
}

bool SafeCommand(const std::string& command) { return command.find_first_of("&|<>\"\r\n^%") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const unsigned flags = input.Byte();
  const corvix::ServerRouteLine server = corvix::ParseServerRouteLine(input.Text());
  const corvix::DefaultRouteLine tunnel = corvix::ParseDefaultRouteLine(input.Text());
  int seen = 0;
  (void)corvix::NextRouteLineUse(server.command, seen);
  (void)corvix::NextRouteLineUse(tunnel.command, seen);

  corvix::RouteRow row{Word(input), Word(input), Word(input), Word(input), Word(input), Word(input), Word(input),
                       Word(input)};
  const std::string formatted = corvix::FormatRouteRow(row);
  FUZZ_ASSERT(corvix::FormatIpAddress(row.destination).size() == 15);
  (void)corvix::RouteTableErrorLine(input.Text());

  std::vector<std::string> listing{formatted};
  for (int i = 0; i < 4 && !input.Empty(); ++i) listing.push_back(input.Text());
  const corvix::RouteTexts texts{server.VpnServerIp, server.DefaultGateway, tunnel.TunnelGateway, server.command,
                                 tunnel.command};
  for (const corvix::RouteAction& action : corvix::DecideRouteCheck(listing, texts, flags & 1, flags & 2)) {
    if (action.kind != corvix::RouteAction::Kind::RunCommand) continue;
    FUZZ_ASSERT(action.command == corvix::kDeleteDefaultRouteCommand || corvix::IsPlainRouteAddCommand(action.command));
    FUZZ_ASSERT(SafeCommand(action.command));
  }

  for (const std::string& entry : corvix::ExcludeEntries(corvix::SplitTextLines(input.Rest()))) {
    FUZZ_ASSERT(corvix::IsIpv4Address(entry));
    // The router adds exclude routes only through a gateway that is an address.
    if (corvix::IsIpv4Address(server.DefaultGateway)) {
      FUZZ_ASSERT(SafeCommand(corvix::ExcludeAddCommand(entry, server.DefaultGateway)));
    }
    FUZZ_ASSERT(SafeCommand(corvix::ExcludeDeleteCommand(entry)));
  }
  return 0;
}
