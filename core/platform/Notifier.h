#pragma once

#include <functional>
#include <string>

// Message boxes that core code raises go through here: a dialog in the desktop application, a log line in
// the background programs, a recorder in tests.
enum class TNoticeKind { nkInformation, nkWarning, nkError };

using TNotifyProc = std::function<void(TNoticeKind, const std::string&)>;

namespace TNotifier {

// Replaces the handler; an empty handler restores the default, which writes the text to the program's log.
void Set(TNotifyProc proc);

void Show(TNoticeKind kind, const std::string& sText);

} // namespace TNotifier
