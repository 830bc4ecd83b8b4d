#pragma once
// Icons of the program's own resources, loaded as shared: every load of one icon gives the same handle,
// which the system keeps for the life of the process. A window can thus change its icon as often as its
// state changes without leaking one user object each time; nobody may destroy these handles.
#include <windows.h>

namespace corvix::win {

inline HICON LoadSharedIcon(HINSTANCE module, int iconId) {
  return static_cast<HICON>(
      LoadImageA(module, MAKEINTRESOURCEA(iconId), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR | LR_SHARED));
}

}  // namespace corvix::win
