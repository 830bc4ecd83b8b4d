/*
 * Talks to the service over its named pipe with overlapped I/O, so that each read or write can be
 * given up at a deadline or on a stop event. A launch opens the pipe, writes one message, reads
 * one reply and turns it into a result; on success the pipe and a process handle pass to the
 * caller. ServiceWatch then keeps one read pending on that pipe: Take collects a finished read and
 * starts the next. An OVERLAPPED and its buffer must outlive their operation, so a cancelled one
 * is waited for before either goes away.
 */
#include "service_pipe.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "service_protocol.h"

namespace corvix {

using win::UniqueHandle;

namespace {

constexpr std::size_t kReplyUnits = 512;

std::wstring PipePath() { return std::wstring(kServicePipePath.begin(), kServicePipePath.end()); }

// Asks for the size first, then converts. The explicit length keeps a terminating NUL out of the
// result; empty text returns early because the conversion rejects a length of 0.
std::string ToCodePage(std::u16string_view text) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), size, nullptr, nullptr);
  return out;
}

// Clamped at 0, since the unsigned subtraction would wrap once the deadline has passed: deadline
// 10000 gives 250 at 9750 and 0 at 10001.
DWORD Remaining(ULONGLONG deadline) {
  const ULONGLONG now = GetTickCount64();
  return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
}

enum class Wait { Done, Stopped, TimedOut };

// Waits for an overlapped operation on `pipe`; one that does not end in time is cancelled.
Wait AwaitOperation(HANDLE pipe, OVERLAPPED& overlapped, HANDLE stop, ULONGLONG deadline) {
  // The operation's event comes first: when both are signalled the lowest index wins, so a
  // finished operation counts as Done despite a stop.
  const HANDLE events[] = {overlapped.hEvent, stop};
  const DWORD count = stop ? 2 : 1;
  const DWORD woken = WaitForMultipleObjects(count, events, FALSE, Remaining(deadline));
  if (woken == WAIT_OBJECT_0) return Wait::Done;
  CancelIoEx(pipe, &overlapped);
  DWORD ignored = 0;
  // Cancelling only requests the end. Until this wait returns, the system may still write to the
  // caller's OVERLAPPED and buffer.
  GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
  return woken == WAIT_OBJECT_0 + 1 ? Wait::Stopped : Wait::TimedOut;
}

// Opens the pipe, waiting for a free instance while another client holds the only one.
UniqueHandle OpenPipe(ULONGLONG deadline, DWORD& error) {
  const std::wstring path = PipePath();
  for (;;) {
    UniqueHandle pipe(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr));
    if (pipe) return pipe;
    error = GetLastError();
    if (error != ERROR_PIPE_BUSY) return UniqueHandle();
    const DWORD wait = std::min<DWORD>(Remaining(deadline), 250);
    // A wait of 0 would mean the server's default time-out to WaitNamedPipeW, not no wait, so the
    // loop ends here.
    if (wait == 0) return UniqueHandle();
    // The result does not matter: another client may take the freed instance first, so only the
    // next CreateFileW decides.
    WaitNamedPipeW(path.c_str(), wait);
  }
}

}  // namespace

bool ServicePipeExists() {
  const std::wstring path = PipePath();
  if (WaitNamedPipeW(path.c_str(), 1)) return true;
  const DWORD error = GetLastError();
  return error == ERROR_SEM_TIMEOUT || error == ERROR_PIPE_BUSY;
}

ServiceLaunch LaunchThroughService(const std::u16string& message, HANDLE stop, DWORD timeoutMs) {
  ServiceLaunch launch;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  DWORD error = 0;
  UniqueHandle pipe = OpenPipe(deadline, error);
  if (!pipe) {
    // A pipe still busy at the deadline counts as NoAnswer, because it does exist.
    launch.result = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                        ? ServiceLaunch::Result::Unavailable
                        : ServiceLaunch::Result::NoAnswer;
    return launch;
  }
  // In message mode a read stops at the end of one message, so a single read yields one whole
  // reply if it fits.
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr);
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return launch;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  // Completion at once and later take the same path through the event. Failures come back as
  // TimedOut, which leaves the result at its initial NoAnswer.
  const auto finish = [&](BOOL started, DWORD& bytes) {
    if (!started && GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA) return Wait::TimedOut;
    const Wait wait = AwaitOperation(pipe.get(), overlapped, stop, deadline);
    if (wait != Wait::Done) return wait;
    if (!GetOverlappedResult(pipe.get(), &overlapped, &bytes, FALSE) && GetLastError() != ERROR_MORE_DATA) {
      return Wait::TimedOut;
    }
    return Wait::Done;
  };
  DWORD bytes = 0;
  const DWORD messageBytes = static_cast<DWORD>(message.size() * sizeof(char16_t));
  Wait wait = finish(WriteFile(pipe.get(), message.data(), messageBytes, nullptr, &overlapped), bytes);
  if (wait == Wait::Done && bytes != messageBytes) wait = Wait::TimedOut;
  if (wait == Wait::Done) {
    std::array<char16_t, kReplyUnits> reply{};
    ResetEvent(event.get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    bytes = 0;
    wait = finish(ReadFile(pipe.get(), reply.data(), static_cast<DWORD>(reply.size() * sizeof(char16_t)), nullptr,
                           &overlapped),
                  bytes);
    if (wait == Wait::Done) {
      const std::optional<ServiceReply> parsed =
          ParseServiceReply(std::u16string_view(reply.data(), bytes / sizeof(char16_t)));
      if (!parsed) return launch;  // no answer the service gives
      if (parsed->code != 0) {
        launch.result = ServiceLaunch::Result::Refused;
        launch.reason = ToCodePage(ServiceFailureText(*parsed));
        return launch;
      }
      launch.processId = parsed->processId;
      launch.process.reset(
          OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, parsed->processId));
      // A daemon that cannot be followed is of no use: the service ends it once it finds it unanswered.
      if (!launch.process) return launch;
      // Handed over only on success; every earlier return closes the connection with the local
      // handle.
      launch.pipe = std::move(pipe);
      launch.result = ServiceLaunch::Result::Started;
      return launch;
    }
  }
  if (wait == Wait::Stopped) launch.result = ServiceLaunch::Result::Stopped;
  return launch;
}

// The pipe handle is borrowed: its owner must keep it open for as long as this object lives.
ServiceWatch::ServiceWatch(HANDLE pipe) : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!event_ || !pipe_) {
    ended_ = true;
    return;
  }
  BeginRead();
}

ServiceWatch::~ServiceWatch() {
  if (!pending_) return;
  CancelIoEx(pipe_, &overlapped_);
  DWORD ignored = 0;
  GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
}

void ServiceWatch::BeginRead() {
  ResetEvent(event_.get());
  overlapped_ = OVERLAPPED{};
  overlapped_.hEvent = event_.get();
  std::fill(std::begin(buffer_), std::end(buffer_), u'\0');
  if (ReadFile(pipe_, buffer_, sizeof(buffer_), nullptr, &overlapped_) || GetLastError() == ERROR_IO_PENDING ||
      GetLastError() == ERROR_MORE_DATA) {
    // Done at once or later, the system signals the event.
    pending_ = true;
    return;
  }
  ended_ = true;
}

std::u16string ServiceWatch::Take() {
  if (!pending_) return std::u16string();
  DWORD bytes = 0;
  const BOOL ok = GetOverlappedResult(pipe_, &overlapped_, &bytes, FALSE);
  // The read is still running, so pending_ stays set and the destructor will cancel it.
  if (!ok && GetLastError() == ERROR_IO_INCOMPLETE) return std::u16string();
  pending_ = false;
  if (!ok && GetLastError() != ERROR_MORE_DATA) {
    ended_ = true;
    return std::u16string();
  }
  // Copied before BeginRead, which clears the buffer. If that next read fails, ended_ is set
  // although a message is returned, so callers check both.
  std::u16string message(buffer_, bytes / sizeof(char16_t));
  BeginRead();
  return message;
}

}  // namespace corvix
