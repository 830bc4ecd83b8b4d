#pragma once
// The notification-area icon: overall state in three colours, tooltip, balloons and mouse reactions.
#include <windows.h>

#include <string>
#include <utility>

#include "tray_state.h"

namespace corvix {

inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

void AddTrayIcon();
bool SetWindowIcons();
void SetTrayState(int state);
void ShowBalloon(const std::string& title, const std::string& text);
void RemoveTrayIcon();
void OnTrayNotify(UINT mouseMessage);

// The tooltip text last given to the shell.
std::string CurrentTrayTip();
// The last tray state whose icon was shown (0 to 3).
int CurrentTrayState();
// The last balloon's title and text.
std::pair<std::string, std::string> CurrentBalloon();

}  // namespace corvix
