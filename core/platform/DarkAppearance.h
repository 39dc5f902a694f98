#pragma once

#include <functional>
#include <string>

// Whether the desktop is in the dark appearance. The system setting is asked first; when it states no
// preference (or cannot be asked) the answer comes from the fallback that the desktop application sets,
// which reads its window palette. Without a fallback the appearance is light.
using TDarkAppearanceFallback = std::function<bool()>;

// Replaces the fallback; an empty one restores the light default.
void SetDarkAppearanceFallback(TDarkAppearanceFallback fallback);

// Writes the application-log line "Dark Mode " + the setting's answer when the system was asked.
bool IsDarkModeEnabled();

// The colour-scheme setting as read with the gsettings program at sGSettings.
bool DarkModeFromGSettings(const std::string& sGSettings);
