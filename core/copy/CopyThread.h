#pragma once

#include <functional>
#include <string>
#include <thread>

// The one place where a thread that copies files starts: work runs on it with the same file-system rights
// as the thread that starts it. When it raises (or those rights cannot be taken), failed gets the reason
// on that thread instead, so the copy fails and the program goes on.
std::thread StartCopyThread(std::function<void()> work, std::function<void(const std::string&)> failed);
