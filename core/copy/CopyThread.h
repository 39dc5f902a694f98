#pragma once

#include <functional>
#include <thread>

// The one place where a thread that copies files starts: it does its file work with the same file-system
// rights as the thread that starts it.
std::thread StartCopyThread(std::function<void()> work);
