#pragma once
// What another process holds: handles, GDI and USER objects, private memory. Wine answers
// GetProcessHandleCount for another process with 0, so the handles then come from the system's list.
#include <windows.h>

#include <ostream>

namespace e2e {

struct Resources {
  DWORD handles = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
  SIZE_T privateBytes = 0;
};

Resources ResourcesOf(HANDLE process);
std::ostream& operator<<(std::ostream& out, const Resources& r);

}  // namespace e2e
