// Program entry: start-up, the message loop, and the exit code recorded on the way.
#include <windows.h>

#include "globals.h"
#include "library_search.h"
#include "startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything loads a library by name.
  corvix::RestrictLibrarySearchToSystem();
  corvix::RunWinMain(instance);
  return corvix::g_exitCode.load();
}
