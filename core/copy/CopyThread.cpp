#include "copy/CopyThread.h"

#include "rights/FileRights.h"

#include <exception>
#include <optional>
#include <utility>

std::thread StartCopyThread(std::function<void()> work, std::function<void(const std::string&)> failed) {
    // A thread holds rights of its own: the new one takes the acting user's when its starter holds them.
    const bool asUser = ThreadRightsUser() != nullptr;
    return std::thread([asUser, work = std::move(work), failed = std::move(failed)] {
        try {
            std::optional<TUserRights> rights;
            if (asUser)
                rights.emplace();
            work();
        } catch (const std::exception& e) {
            failed(e.what());
        } catch (...) {
            failed("unknown error");
        }
    });
}
