#pragma once

#include <functional>
#include <string>

// Every event handler of the windows runs through here: no exception leaves it. The end of the program
// passes quietly (its event loop has been told to end); any other error is logged with the handler's
// name and shown in an information dialog.
void Guarded(const std::string& sHandler, const std::function<void()>& body);

// A slot for connect() that runs body under the guard.
inline auto GuardedSlot(std::string sHandler, std::function<void()> body) {
    return [sHandler = std::move(sHandler), body = std::move(body)] { Guarded(sHandler, body); };
}
