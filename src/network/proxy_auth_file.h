#pragma once
// The file the daemon reads the proxy credentials from: the user name and the password on two lines.
#include <string>
#include <string_view>

#include "run_lifecycle.h"

namespace corvix {

// Creates or truncates `path`, readable and writable by the current user only, and writes both lines
// (each ended by CR LF). The caller wipes its own copies; this wipes every copy it makes. False when the
// file cannot be made private or written: then nothing of the credentials is left in it.
bool WriteProxyAuthFile(const std::string& path, std::string_view user, std::string_view password);

// The credentials file for run `run` of connection `index`, in the temporary folder; empty when there is
// no usable temporary folder.
std::string ProxyAuthFileForRun(int index, RunId run);

// Notes that `run` of connection `index` wrote `path`, so that the run's end removes it.
void RememberProxyAuthFile(int index, RunId run, const std::string& path);

// Removes the proxy credentials file of `run`, if it wrote one; another run's file stays.
void DeleteProxyAuthFile(int index, RunId run);

}  // namespace corvix
