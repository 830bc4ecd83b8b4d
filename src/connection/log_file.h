#pragma once
// A connection's log file: every daemon line as received, followed by CR LF, written straight through.
#include <string>
#include <string_view>

#include "unique_handle.h"

namespace corvix {

class LogFile {
 public:
  // Opens for appending (created when missing) or truncates; false when it cannot be opened.
  bool Open(const std::string& path, bool append);
  void WriteLine(std::string_view line);
  void Close() { file_.reset(); }

 private:
  win::UniqueHandle file_;
  std::string record_;  // the line being written, kept so that a flood reuses one buffer
};

}  // namespace corvix
