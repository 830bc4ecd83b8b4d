#pragma once
// "Forget saved password" in each configuration's menu, there while a password of it is saved.
namespace corvix {

// Adds or removes the entry of every configuration as its saved passwords come and go. Main thread.
void SyncForgetPasswordEntries();

// Command 800 + i: deletes connection i's saved passwords and takes its entry away.
void ForgetSavedPassword(int index);

}  // namespace corvix
