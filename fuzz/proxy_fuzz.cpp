// Proxy lists from the system and the daemon's proxy options composed from stored settings of any text.
#include "fuzz_input.h"
#include "proxy_options.h"
#include "system_proxy_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  corvix::ProxySettings settings;
  settings.proxy_source = corvix::ProxySourceFromText(input.Text());
  settings.proxy_type = static_cast<int>(input.Byte() % 3);
  settings.proxy_http_auth = corvix::ProxyFlagFromText(input.Text());
  settings.proxy_http_address = input.Text();
  settings.proxy_http_port = input.Text();
  settings.proxy_socks_address = input.Text();
  settings.proxy_socks_port = input.Text();
  // Made by the program from the temporary folder: a Windows path, which never holds a line end.
  settings.proxy_auth_file = corvix::ProxyAuthFilePath(input.Text());
  std::erase_if(settings.proxy_auth_file, [](char c) { return c == '\r' || c == '\n'; });
  const unsigned failure = input.Byte() % 6;
  const std::string systemList = input.Rest();
  (void)corvix::ReduceProxyList(systemList);
  const corvix::ProxyComposition composition = corvix::ComposeProxyOptions(settings, [&] {
    corvix::SystemProxyAnswer answer;
    answer.failure = static_cast<corvix::SystemProxyFailure>(failure);
    answer.proxy = corvix::ReduceProxyList(systemList);
    return answer;
  });
  FUZZ_ASSERT(composition.options.size() <= 99);
  // The options reach the daemon's command line as one line.
  FUZZ_ASSERT(composition.options.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  (void)corvix::ProxyRegistryValues(settings);
  return 0;
}
