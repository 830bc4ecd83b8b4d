#pragma once
// Unbuffered standard streams and small file helpers. Everything goes straight
// through WriteFile/ReadFile so the reader at the other end of a pipe sees
// exactly the bytes and the write boundaries a script asks for.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace fake_daemon {

bool WriteAll(HANDLE handle, std::string_view bytes);
// What the daemon prints: to standard output and standard error, or, once a sink is set, to the sink.
void WriteOut(std::string_view bytes);
void WriteErr(std::string_view bytes);
using OutputSink = void (*)(std::string_view bytes);
void SetOutputSink(OutputSink sink);
// A console prompt: always to standard output, as the daemon writes its prompts to the console.
void WritePrompt(std::string_view bytes);

// The whole file, or nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Reads standard input in chunks and hands out lines or bursts.
class InputReader {
 public:
  // One line without its end (CR, LF or CR LF). When input ends first, the
  // text that did arrive, and closed() turns true; nothing at all gives nullopt.
  std::optional<std::string> ReadLine();
  // Waits for input, then keeps collecting until nothing more arrives for
  // quiet_ms: answers written without any line end.
  std::string ReadBurst(DWORD quiet_ms);
  // Every byte up to and including the first LF, exactly as it came. When no LF arrives within
  // timeout_ms (or input ends first), whatever did arrive, with timed_out set.
  std::string ReadThroughLineFeed(DWORD timeout_ms, bool& timed_out);
  bool closed() const { return closed_; }

 private:
  bool Fill();
  void DropLfAfterCr();
  bool MoreWithin(DWORD quiet_ms);

  std::string pending_;
  bool after_cr_ = false;
  bool closed_ = false;
};

}  // namespace fake_daemon
