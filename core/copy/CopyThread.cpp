#include "copy/CopyThread.h"

#include <exception>
#include <utility>

std::thread StartCopyThread(std::function<void()> work, std::function<void(const std::string&)> failed) {
    return std::thread([work = std::move(work), failed = std::move(failed)] {
        try {
            work();
        } catch (const std::exception& e) {
            failed(e.what());
        } catch (...) {
            failed("unknown error");
        }
    });
}
