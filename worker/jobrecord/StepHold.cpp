#include "worker/jobrecord/StepHold.h"

#ifdef TOLVANE_TEST_HOOKS
#include "util/FileDescriptor.h"
#include "util/FileSystem.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>

namespace TStepHold {

void At(const char* sStep) {
    static const char* const step = std::getenv("TOLVANE_TEST_HOLD_STEP");
    if (!step || std::string(step) != sStep)
        return;
    UntilReleased();
}

void UntilReleased() {
    const char* release = std::getenv("TOLVANE_TEST_STALL_RELEASE");
    // A stalled copy comes back here at every block: once released, it goes straight on.
    if (release && FileExists(release))
        return;
    if (release) {
        const TFileDescriptor held = OpenFile(std::string(release) + ".held", O_WRONLY | O_CREAT, 0644);
    }
    while (!release || !FileExists(release))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace TStepHold
#else
namespace TStepHold {

void At(const char*) {}
void UntilReleased() {}

} // namespace TStepHold
#endif
