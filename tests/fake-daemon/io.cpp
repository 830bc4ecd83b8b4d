/*
 * Moves bytes between the daemon and its standard streams with direct WriteFile and ReadFile
 * calls. Output goes to the sink if one is set, prompts never do. InputReader gathers input in
 * pending_, which its read methods share, so what one call leaves over is served by the next.
 */
#include "io.h"

#include "handle.h"

namespace fake_daemon {

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1 MiB per write, so the size fits a DWORD; the loop goes on after a partial write.
    DWORD chunk = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

namespace {
OutputSink g_sink = nullptr;
}  // namespace

void SetOutputSink(OutputSink sink) { g_sink = sink; }

void WriteOut(std::string_view bytes) {
  if (g_sink) return g_sink(bytes);
  WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void WriteErr(std::string_view bytes) {
  if (g_sink) return g_sink(bytes);
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

void WritePrompt(std::string_view bytes) { WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes); }

std::optional<std::string> ReadWholeFile(const std::string& path) {
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

bool InputReader::Fill() {
  if (closed_) return false;
  char buffer[4096];
  DWORD got = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) || got == 0) {
    closed_ = true;
    return false;
  }
  pending_.append(buffer, got);
  return true;
}

// The LF of a CR LF pair may arrive after its CR already ended a line.
void InputReader::DropLfAfterCr() {
  // With nothing pending the flag stays set, because the LF may still be on its way.
  if (!after_cr_ || pending_.empty()) return;
  if (pending_.front() == '\n') pending_.erase(0, 1);
  after_cr_ = false;
}

std::optional<std::string> InputReader::ReadLine() {
  for (;;) {
    DropLfAfterCr();
    size_t end = pending_.find_first_of("\r\n");
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      // For "a\r\nb" this returns "a" and leaves "\nb"; the next call drops the LF and returns
      // "b". Without the flag an empty line would come between them.
      after_cr_ = pending_[end] == '\r';
      pending_.erase(0, end + 1);
      return line;
    }
    if (!Fill()) break;
  }
  if (pending_.empty()) return std::nullopt;
  return std::exchange(pending_, std::string());
}

bool InputReader::MoreWithin(DWORD quiet_ms) {
  // Each call starts a new quiet period, so ReadBurst ends quiet_ms after the latest chunk, not
  // after the first. The unsigned subtraction stays right when the tick count wraps.
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD available = 0;
    // Fails when standard input is not a pipe or its other end is closed; the burst then ends with
    // what it has.
    if (!PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available > 0) return Fill();
    if (GetTickCount() - start >= quiet_ms) return false;
    Sleep(10);
  }
}

std::string InputReader::ReadBurst(DWORD quiet_ms) {
  for (DropLfAfterCr(); pending_.empty(); DropLfAfterCr()) {
    if (!Fill()) return {};
  }
  while (MoreWithin(quiet_ms)) {
  }
  return std::exchange(pending_, std::string());
}

std::string InputReader::ReadThroughLineFeed(DWORD timeout_ms, bool& timed_out) {
  DropLfAfterCr();
  const DWORD start = GetTickCount();
  for (;;) {
    const size_t line_feed = pending_.find('\n');
    if (line_feed != std::string::npos) {
      timed_out = false;
      std::string line = pending_.substr(0, line_feed + 1);
      pending_.erase(0, line_feed + 1);
      return line;
    }
    DWORD available = 0;
    // Looks before reading, since ReadFile on an empty pipe would block past the timeout.
    const bool open =
        !closed_ && PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr);
    if (open && available > 0) {
      Fill();
      continue;
    }
    if (!open) closed_ = true;
    if (!open || GetTickCount() - start >= timeout_ms) {
      timed_out = true;
      return std::exchange(pending_, std::string());
    }
    Sleep(10);
  }
}

}  // namespace fake_daemon
