/*
 * Keeps a menu entry per configuration in step with its saved secret: each sync compares the
 * wanted entry with what the menu holds and touches it only on a difference, so repeated calls add
 * no duplicates.
 */
#include "saved_password_menu.h"

#include <windows.h>

#include "credential_store.h"
#include "globals.h"
#include "messages.h"
#include "remembered_answers.h"
#include "saved_secrets.h"
#include "tray_menus.h"

namespace corvix {

namespace {

constexpr unsigned kViewLogBase = 600;
constexpr unsigned kEditConfigBase = 700;

bool HasEntry(HMENU menu, unsigned id) { return GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1); }

// Just below the configuration's file entries (Edit Config, else View Log).
int PositionAfterFileEntries(HMENU menu, unsigned offset) {
  // Stays -1 when neither entry is there, which InsertMenuA takes as the end of the menu.
  int position = -1;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(menu, i);
    // The search goes on after a match, so the later entry wins: matches at 2 and 3 give 4.
    if (id == kViewLogBase + offset || id == kEditConfigBase + offset) position = i + 1;
  }
  return position;
}

void SyncEntry(int index) {
  unsigned offset = 0;
  HMENU menu = ConnectionEntriesMenu(index, offset);
  if (!menu) return;
  const unsigned id = kForgetPasswordBase + offset;
  const bool wanted = HasSavedSecret(TheTable().records[index].config_file);
  if (wanted == HasEntry(menu, id)) return;
  if (!wanted) {
    DeleteMenu(menu, id, MF_BYCOMMAND);
    return;
  }
  const int position = PositionAfterFileEntries(menu, offset);
  InsertMenuA(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, id,
              LoadMessageText(kLabelForgetPassword).c_str());
}

}  // namespace

void SyncForgetPasswordEntries() {
  const int count = TheTable().count.load();
  for (int i = 0; i < count; ++i) SyncEntry(i);
}

void ForgetSavedPassword(int index) {
  if (index < 0 || index >= TheTable().count.load()) return;
  // Comes before the sync, which looks the secret up anew and would otherwise keep the entry.
  ForgetRememberedAnswers(index);
  SyncEntry(index);
}

}  // namespace corvix
