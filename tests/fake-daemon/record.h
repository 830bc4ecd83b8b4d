#pragma once
// The record file a test reads afterwards: what the daemon was started with
// and what happened to it, one "key: value" line each, flushed at once so a
// test polling the file sees every line as soon as it is true.
#include <string>
#include <string_view>

#include "handle.h"

namespace fake_daemon {

class Record {
 public:
  explicit Record(const std::string& path);
  void Line(std::string_view key, std::string_view value);

 private:
  UniqueHandle file_;
};

// Makes CR, LF and backslash visible so any answer fits on one record line.
std::string Visible(std::string_view bytes);

// Every byte as it is: printable ASCII stays, a backslash is \\, CR and LF are \r and \n, and every other
// byte is \xHH (upper-case hexadecimal).
std::string Escaped(std::string_view bytes);

}  // namespace fake_daemon
