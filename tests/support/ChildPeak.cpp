/*
 * Forks a child to run the work, then reads its peak resident size from the usage that wait4
 * reports, which Linux gives in KiB.
 */
#include "tests/support/ChildPeak.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

long PeakKibOfChildDoing(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}
