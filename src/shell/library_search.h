#pragma once
// Libraries loaded by name come from the system folder only. The application folder and the current
// folder are searched before it by default, and a user-writable folder there could plant a library.
#include <windows.h>

namespace corvix {

// Makes the system folder the only place later loads by name search (where the system can do that).
void RestrictLibrarySearchToSystem();

// Loads `name` from the system folder; nullptr when it is not there.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace corvix
