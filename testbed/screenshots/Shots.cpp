/*
 * A function-local static vector holds the shots, so file-level TRegisterShot objects can register
 * safely during static initialization.
 */
#include "testbed/screenshots/Shots.h"

#include <utility>

namespace {

std::vector<TShot>& Shots() {
    static std::vector<TShot> shots;
    return shots;
}

} // namespace

TRegisterShot::TRegisterShot(TShot shot) {
    Shots().push_back(std::move(shot));
}

const std::vector<TShot>& RegisteredShots() {
    return Shots();
}
