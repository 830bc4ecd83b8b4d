#pragma once
// What another process holds: handles, GDI and USER objects, windows, private memory. Wine answers
// GetProcessHandleCount for another process with 0, so the handles then come from the system's list;
// it answers GetGuiResources with 0 too, so there the GDI objects come from the process's GDI handle
// table, and the windows are counted one by one; USER objects other than windows are not counted there.
#include <windows.h>

#include <ostream>

namespace e2e {

struct Resources {
  DWORD handles = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
  DWORD windows = 0;  // top-level windows of the process, hidden ones too, and all their children
  SIZE_T privateBytes = 0;
};

Resources ResourcesOf(HANDLE process);
std::ostream& operator<<(std::ostream& out, const Resources& r);

}  // namespace e2e
