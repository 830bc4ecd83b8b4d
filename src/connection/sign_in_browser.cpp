#include "sign_in_browser.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "messages.h"
#include "sign_in.h"
#include "status_window.h"

namespace corvix {

namespace {

std::wstring Widen(const std::string& text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(units > 0 ? units : 0, L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  return wide;
}

// Shell handlers may use COM: the monitor thread gives them an apartment for the call.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

}  // namespace

void OpenSignInPage(int index, const std::string& url) {
  // The address comes from the server: only a web page may be opened, never a file or another program.
  if (!IsWebAddress(url)) return;
  SetStateLine(index, 1526);
  const ComScope com;
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) ShowMessageById(1528, {url});
}

}  // namespace corvix
