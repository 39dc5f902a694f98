/*
 * Routes notices to a handler held in a function-local static, or to the text log when none is
 * set.
 */
#include "platform/Notifier.h"

#include "log/LogWriter.h"

namespace {

TNotifyProc& Handler() {
    static TNotifyProc proc;
    return proc;
}

// The kind is dropped here; only the text reaches the log.
void DefaultNotify(TNoticeKind, const std::string& sText) {
    WriteTextLogLine(sText);
}

} // namespace

namespace TNotifier {

void Set(TNotifyProc proc) {
    Handler() = std::move(proc);
}

void Show(TNoticeKind kind, const std::string& sText) {
    if (Handler())
        Handler()(kind, sText);
    else
        DefaultNotify(kind, sText);
}

} // namespace TNotifier
