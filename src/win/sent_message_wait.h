#pragma once
// Waits that keep answering messages sent by other threads. The main thread owns every status window,
// and the output monitors update them with sent messages: a main thread that waited deaf to those (for
// the daemons to end, for a script) would hold up the very monitors it waits for.
#include <windows.h>

namespace corvix::win {

// Handles the messages other threads have sent to this thread's windows; posted ones stay queued.
inline void AnswerSentMessages() {
  MSG message;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Waits up to `timeoutMs` for `handle` (none: only the time), answering sent messages meanwhile.
// WAIT_OBJECT_0 when the handle was signalled, WAIT_TIMEOUT, or WAIT_FAILED.
inline DWORD WaitAnsweringSentMessages(HANDLE handle, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  const DWORD count = handle ? 1 : 0;
  for (;;) {
    AnswerSentMessages();
    const DWORD elapsed = GetTickCount() - start;
    if (timeoutMs != INFINITE && elapsed >= timeoutMs) {
      return handle && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    const DWORD left = timeoutMs == INFINITE ? INFINITE : timeoutMs - elapsed;
    const DWORD woke = MsgWaitForMultipleObjects(count, handle ? &handle : nullptr, FALSE, left, QS_SENDMESSAGE);
    if (count == 1 && woke == WAIT_OBJECT_0) return WAIT_OBJECT_0;
    if (woke == WAIT_FAILED) return WAIT_FAILED;
    if (woke == WAIT_TIMEOUT) return WAIT_TIMEOUT;
  }
}

inline void SleepAnsweringSentMessages(DWORD ms) { WaitAnsweringSentMessages(nullptr, ms); }

}  // namespace corvix::win
