#pragma once

#include <functional>
#include <string>

// What the windows hand to the system's opener (a web page or a folder in the file manager). The windows
// call OpenExternal; tests replace the opener with a recorder so that no browser is ever started.
using TOpenHandler = std::function<void(const std::string& sTarget)>;

// An empty handler brings back the system's opener (TShell::Open).
void SetExternalOpener(TOpenHandler handler);
void OpenExternal(const std::string& sTarget);
