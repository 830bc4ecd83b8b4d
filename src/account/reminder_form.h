#pragma once
// The certificate-expiry reminder window: the banner picture with the end date written over it.
#include <string>

namespace corvix {

inline constexpr const char* kReminderWindowClass = "CorvixExpirationReminder";
inline constexpr const char* kReminderCaption = "CorVix";

// Main thread only. Creates the window at its first use; a visible window keeps its place and only
// gets the new text. Closing the window hides it.
void ShowReminderForm(const std::string& text);

}  // namespace corvix
