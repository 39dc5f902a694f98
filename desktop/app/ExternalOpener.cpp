/*
 * Keeps one replaceable opener for external targets. OpenExternal uses it when it is set and falls
 * back to TShell::Open when it is empty.
 */
#include "desktop/app/ExternalOpener.h"

#include "shell/Opener.h"

#include <utility>

namespace {

TOpenHandler& Handler() {
    static TOpenHandler handler;
    return handler;
}

} // namespace

void SetExternalOpener(TOpenHandler handler) {
    Handler() = std::move(handler);
}

void OpenExternal(const std::string& sTarget) {
    if (Handler())
        Handler()(sTarget);
    else
        TShell::Open(sTarget);
}
