#pragma once

#include <functional>
#include <string>

// What the windows hand to the system's opener (a web page or a folder in the file manager). The windows
// call OpenExternal; tests replace the opener with a recorder so that no browser is ever started.
using TOpenHandler = std::function<void(const std::string& sTarget)>;

// An empty handler brings back the system's opener (OpenerProgramHandler of SystemOpenerPath).
void SetExternalOpener(TOpenHandler handler);
void OpenExternal(const std::string& sTarget);

// Hands each target to the opener program sOpener. A target that is refused, an opener that is missing or
// cannot be started, and one that ends with an error while it is followed (its first half minute) are
// logged and shown in a message: a click on Help never passes in silence.
TOpenHandler OpenerProgramHandler(const std::string& sOpener);
