/*
 * Copies the proxy options found on the command line into the record, along with the content of
 * the credentials file when one was named.
 */
#include "proxy.h"

#include <string>
#include <string_view>

#include "io.h"

namespace fake_daemon {

void RecordProxyOptions(int argc, char** argv, Record& record) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option != "--http-proxy" && option != "--socks-proxy") continue;
    std::string line(option);
    int taken = 0;
    // Host, port and, for HTTP, an optional credentials file: up to the next option.
    const int most = option == "--http-proxy" ? 3 : 2;
    // Advancing i here makes the outer loop resume after the last value taken; when three were
    // taken, argv[i] is the credentials file.
    while (taken < most && i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
      line += ' ';
      line += argv[++i];
      ++taken;
    }
    record.Line("proxy", line);
    if (option == "--http-proxy" && taken == 3) {
      const auto content = ReadWholeFile(argv[i]);
      record.Line("proxyauth", content ? Visible(*content) : "cannot read " + std::string(argv[i]));
    }
  }
}

}  // namespace fake_daemon
