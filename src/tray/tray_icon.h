#pragma once
// The notification-area icon: overall state in three colours, tooltip, balloons and mouse reactions.
#include <windows.h>

#include <string>
#include <utility>

namespace corvix {

enum TrayState : int { kTrayDisconnected = 0, kTrayConnecting = 1, kTrayConnected = 2 };

inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;
// Posted to the main window by a thread other than the main one when what the tray shows may have changed;
// the main thread alone works the state out and sets it. wParam: kTrayFromTable, or the routing check's
// verdict on a connected run's routes (kTrayConnecting: they lie outside the tunnel; kTrayConnected).
inline constexpr UINT kRefreshTrayMessage = WM_APP + 4;
inline constexpr WPARAM kTrayFromTable = 0x100;

void AddTrayIcon();
bool SetWindowIcons();
void SetTrayState(int state);
void ShowBalloon(const std::string& title, const std::string& text);
void RemoveTrayIcon();
void OnTrayNotify(UINT mouseMessage);

// The tooltip text last given to the shell.
std::string CurrentTrayTip();
// The last tray state whose icon was shown (0, 1 or 2).
int CurrentTrayState();
// The last balloon's title and text.
std::pair<std::string, std::string> CurrentBalloon();

}  // namespace corvix
