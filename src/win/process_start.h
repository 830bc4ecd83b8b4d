#pragma once

#include <windows.h>

namespace corvix::win {

// A start can fail for a moment (a scanner holding the file, a loader that lost a race for its address
// space) and then succeed: such a failure is tried again before it is reported.
constexpr int kStartAttempts = 3;
constexpr DWORD kStartRetryPauseMs = 100;

// Failures that say the program, its folder or the request is wrong: trying again cannot change them.
inline bool StartMayPassOnRetry(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_DIRECTORY:
      return false;
    default:
      return true;
  }
}

// Calls `start` (a CreateProcess call returning BOOL) until it succeeds, fails for good or has been tried
// kStartAttempts times, 100 ms apart. On failure the last error is the last attempt's.
template <typename Start>
bool StartProcessRetrying(Start start) {
  for (int attempt = 1;; ++attempt) {
    if (start()) return true;
    const DWORD error = GetLastError();
    if (attempt == kStartAttempts || !StartMayPassOnRetry(error)) {
      SetLastError(error);
      return false;
    }
    Sleep(kStartRetryPauseMs);
  }
}

}  // namespace corvix::win
