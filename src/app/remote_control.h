#pragma once
// The running instance's side of "--command": a request arrives as WM_COPYDATA from another process.
#include <windows.h>

namespace corvix {

// Main thread, WM_COPYDATA: checks the data, answers the caller at once and then acts through the main
// window's command dispatch. Data without our tag is left alone (FALSE). A request that arrives while the
// main thread carries out another (see CarryingRequest) is carried out once that one is over.
// `sender`: the window the caller named (WM_COPYDATA's wParam); a stats request's numbers go there.
LRESULT OnRemoteCommand(HWND mainWindow, HWND sender, const COPYDATASTRUCT* data);

// Main thread: held while a menu command that may wait (a start, Exit) is carried out. Its
// question, script or wait lets requests in; they wait for its end and run then.
class CarryingRequest {
 public:
  explicit CarryingRequest(HWND mainWindow);
  ~CarryingRequest();
  CarryingRequest(const CarryingRequest&) = delete;
  CarryingRequest& operator=(const CarryingRequest&) = delete;

 private:
  HWND mainWindow_;
};

}  // namespace corvix
