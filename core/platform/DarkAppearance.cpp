/*
 * Decides the dark appearance by running the system's settings tool: defaults on macOS, gsettings
 * elsewhere. When gsettings states no preference, the answer comes from a replaceable callback.
 */
#include "platform/DarkAppearance.h"

#include "log/LogWriter.h"
#include "shell/Shell.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#ifdef __APPLE__
#include "platform/Notifier.h"
#endif

namespace {

// A function-local static, so the fallback exists before any caller sets it, whatever the order of
// static initialisation.
TDarkAppearanceFallback& Fallback() {
    static TDarkAppearanceFallback fallback;
    return fallback;
}

bool FallbackAnswer() {
    // An empty fallback answers light.
    return Fallback() ? Fallback()() : false;
}

} // namespace

void SetDarkAppearanceFallback(TDarkAppearanceFallback fallback) {
    Fallback() = std::move(fallback);
}

bool DarkModeFromGSettings(const std::string& sGSettings) {
    if (sGSettings.empty())
        return FallbackAnswer();
    std::string out;
    TShell::RunScript(sGSettings, {"get", "org.gnome.desktop.interface", "color-scheme"}, out,
                      ToolLimits(TTool::tlAppearance));
    const std::string answer = Trim(out);
    WriteAppLogLine("Dark Mode " + answer);
    // The value is printed as a quoted text: 'prefer-dark', 'prefer-light' or 'default' (no preference).
    const std::string scheme = LowerCase(answer);
    // Compared after lower-casing, so 'PREFER-DARK' also matches. Any other output, including none
    // from a failed run, goes to the fallback.
    if (scheme == "'prefer-dark'")
        return true;
    if (scheme == "'prefer-light'")
        return false;
    return FallbackAnswer();
}

bool IsDarkModeEnabled() {
#ifdef __APPLE__
    const std::string defaults = "/usr/bin/defaults";
    if (!FileExists(defaults)) {
        TNotifier::Show(TNoticeKind::nkWarning, "File " + defaults + " does not exist.");
        return false;
    }
    std::string out;
    TShell::RunScript(defaults, {"read", "-g", "AppleInterfaceStyle"}, out, ToolLimits(TTool::tlAppearance));
    WriteAppLogLine("Dark Mode " + Trim(out));
    // Only the word dark counts. Any other output, including none, gives light, and the macOS path
    // never asks the fallback.
    return LowerCase(Trim(out)) == "dark";
#else
    return DarkModeFromGSettings(FindSystemProgram("gsettings"));
#endif
}
