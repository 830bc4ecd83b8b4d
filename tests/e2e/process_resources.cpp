#include "process_resources.h"
// After windows.h.
#include <psapi.h>
#include <winternl.h>

#include <vector>

namespace e2e {
namespace {

// The system's handle list, for systems (Wine) that answer GetProcessHandleCount for another process
// with 0.
struct HandleEntry {
  ULONG ownerProcessId;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};
struct HandleList {
  ULONG count;
  HandleEntry entries[1];
};
constexpr SYSTEM_INFORMATION_CLASS kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);

DWORD CountHandlesFromSystemList(DWORD processId) {
  using Query = NTSTATUS(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  std::vector<BYTE> buffer(1 << 20);
  for (int attempt = 0; attempt < 6; ++attempt) {
    ULONG needed = 0;
    const NTSTATUS status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) {
      const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
      DWORD count = 0;
      for (ULONG i = 0; i < list->count; ++i) count += list->entries[i].ownerProcessId == processId ? 1 : 0;
      return count;
    }
    buffer.resize(buffer.size() * 2);
  }
  return 0;
}

}  // namespace

Resources ResourcesOf(HANDLE process) {
  Resources resources;
  GetProcessHandleCount(process, &resources.handles);
  if (resources.handles == 0) resources.handles = CountHandlesFromSystemList(GetProcessId(process));
  PROCESS_MEMORY_COUNTERS memory = {};
  if (GetProcessMemoryInfo(process, &memory, sizeof memory)) resources.privateBytes = memory.PagefileUsage;
  resources.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
  resources.userObjects = GetGuiResources(process, GR_USEROBJECTS);
  return resources;
}

std::ostream& operator<<(std::ostream& out, const Resources& r) {
  return out << r.handles << " handles, " << r.gdiObjects << " GDI objects, " << r.userObjects << " USER objects, "
             << r.privateBytes / 1024 << " KB private";
}

}  // namespace e2e
