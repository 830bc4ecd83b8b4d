/*
 * Takes a snapshot of what a process holds. ResourcesOf asks Windows for each figure in turn and,
 * where the handle or GDI count comes back as 0, falls back on reading the system's handle list or
 * the process's own GDI table. The window count comes from nested enumerations that share one
 * WindowCount through their LPARAM. A failed reading stays 0 and stops nothing, so a 0 can also
 * mean that a figure could not be read.
 */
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
// Header of an answer of varying length: count entries follow one another in the buffer, although
// the array is declared with one.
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
  // Any failure is taken as a buffer too small: six tries with 1, 2, 4, 8, 16 and 32 MB, then 0.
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

// Live GDI objects of another process from its GDI handle table, for systems (Wine) that answer
// GetGuiResources with 0: the table is named in the process block, 65536 entries of 24 bytes, an entry
// in use having a non-zero type byte at offset 14.
DWORD CountGdiObjectsFromHandleTable(HANDLE process) {
  using Query = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic = {};
  if (!query || query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) return 0;
  constexpr std::size_t kTableOffset = 0xF8;
  constexpr std::size_t kEntries = 0x10000;
  constexpr std::size_t kEntrySize = 24;
  constexpr std::size_t kTypeOffset = 14;
  const BYTE* table = nullptr;
  // The table's address belongs to the other process, hence a second ReadProcessMemory below. It
  // is read at this program's own pointer size, so both must have the same bitness.
  if (!ReadProcessMemory(process, reinterpret_cast<const BYTE*>(basic.PebBaseAddress) + kTableOffset, &table,
                         sizeof table, nullptr) ||
      !table) {
    return 0;
  }
  std::vector<BYTE> entries(kEntries * kEntrySize);
  if (!ReadProcessMemory(process, table, entries.data(), entries.size(), nullptr)) return 0;
  DWORD count = 0;
  // The type byte of entry 2, for example, is at 2 * 24 + 14 = 62.
  for (std::size_t i = 0; i < kEntries; ++i) count += entries[i * kEntrySize + kTypeOffset] != 0 ? 1 : 0;
  return count;
}

struct WindowCount {
  DWORD processId;
  DWORD count;
};

// EnumChildWindows itself goes down to children of children, so this neither recurses nor checks
// the owner.
BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++reinterpret_cast<WindowCount*>(count)->count;
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM count) {
  auto* windows = reinterpret_cast<WindowCount*>(count);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // TRUE goes on to the next window; FALSE would end the whole count.
  if (owner != windows->processId) return TRUE;
  ++windows->count;
  EnumChildWindows(window, CountChild, count);
  return TRUE;
}

DWORD CountWindows(DWORD processId) {
  WindowCount windows = {processId, 0};
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&windows));
  return windows.count;
}

}  // namespace

Resources ResourcesOf(HANDLE process) {
  Resources resources;
  GetProcessHandleCount(process, &resources.handles);
  if (resources.handles == 0) resources.handles = CountHandlesFromSystemList(GetProcessId(process));
  PROCESS_MEMORY_COUNTERS memory = {};
  // PagefileUsage is the memory committed for this process alone, not its working set.
  if (GetProcessMemoryInfo(process, &memory, sizeof memory)) resources.privateBytes = memory.PagefileUsage;
  resources.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
  if (resources.gdiObjects == 0) resources.gdiObjects = CountGdiObjectsFromHandleTable(process);
  resources.userObjects = GetGuiResources(process, GR_USEROBJECTS);
  resources.windows = CountWindows(GetProcessId(process));
  return resources;
}

std::ostream& operator<<(std::ostream& out, const Resources& r) {
  return out << r.handles << " handles, " << r.gdiObjects << " GDI objects, " << r.userObjects << " USER objects, "
             << r.windows << " windows, " << r.privateBytes / 1024 << " KB private";
}

}  // namespace e2e
