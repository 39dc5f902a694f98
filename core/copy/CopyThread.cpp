#include "copy/CopyThread.h"

#include <utility>

std::thread StartCopyThread(std::function<void()> work) {
    return std::thread(std::move(work));
}
