#pragma once
// The notification area of the desktop's taskbar as another program sees it: the text of the tooltip the
// taskbar keeps for an icon, and which of the program's pictures the icon shows, judged by its colours on
// the screen. Wine's taskbar keeps one tooltip control whose tools are the icons; their texts live in the
// taskbar's process and are read from there.
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The tooltip texts of the icons in the notification area; empty when there is no taskbar.
std::vector<std::string> TrayTips();
// The tip that begins with `title` (the program's: "CorVix GUI "); nothing when no icon has one.
std::optional<std::string> TrayTipStartingWith(const std::string& title);

enum class TrayLook { None, Disconnected, Connecting, Connected, Stalled };
// What the icons at the right end of the taskbar show: the warning mark's amber, else the screens' green,
// yellow or red.
TrayLook ShownTrayLook();
const char* Describe(TrayLook look);

}  // namespace e2e
