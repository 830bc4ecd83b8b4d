#pragma once
// What the daemon was told about a proxy: the options on its command line and,
// for an HTTP proxy with credentials, what the named file held at start.
#include "record.h"

namespace fake_daemon {

// Records "proxy: OPTION HOST PORT [FILE]" for each proxy option and
// "proxyauth: CONTENT" (escaped) or "proxyauth: cannot read FILE".
void RecordProxyOptions(int argc, char** argv, Record& record);

}  // namespace fake_daemon
