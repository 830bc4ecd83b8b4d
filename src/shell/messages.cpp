/*
 * Loads texts from the program's string resources, formats them and shows them in message boxes.
 * SilenceMessages sets an atomic flag, after which ShowMessageById returns IDOK at once;
 * AskMessageById does not look at it and still asks.
 */
#include "messages.h"

#include <atomic>

#include "globals.h"

namespace corvix {

namespace {
HINSTANCE ProgramModule() {
  const auto instance = static_cast<HINSTANCE>(TheSettings().hInstance);
  // Until the settings hold an instance, the null name yields the running executable.
  return instance ? instance : GetModuleHandleA(nullptr);
}
}  // namespace

std::string LoadMessageText(UINT id, std::size_t capacity) {
  // The extra byte is for the terminating zero: capacity 999 needs 1000.
  std::string text(capacity + 1, '\0');
  const int loaded = LoadStringA(ProgramModule(), id, text.data(), static_cast<int>(capacity + 1));
  text.resize(loaded > 0 ? static_cast<std::size_t>(loaded) : 0);
  return text;
}

std::string FormatCatalogueText(UINT id, const MessageArgs& args, std::size_t bufferSize) {
  return FormatMessageText(bufferSize, LoadMessageText(id), args);
}

namespace {
std::atomic<bool> g_silent{false};
}  // namespace

void SilenceMessages() { g_silent.store(true); }

int ShowMessageById(UINT id, const MessageArgs& args, const char* title) {
  if (g_silent.load()) return IDOK;
  const std::string text = FormatCatalogueText(id, args, 256);
  return MessageBoxA(nullptr, text.c_str(), title, MB_SETFOREGROUND);
}

int AskMessageById(UINT id, const char* title, UINT extraFlags) {
  const std::string text = LoadMessageText(id);
  return MessageBoxA(nullptr, text.c_str(), title, MB_YESNO | extraFlags);
}

}  // namespace corvix
