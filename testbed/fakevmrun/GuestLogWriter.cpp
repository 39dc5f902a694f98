#include "testbed/fakevmrun/GuestLogWriter.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fakevmrun {

namespace {

// Long lines, so that the log grows by a fair amount while a copy of it is under way.
std::string GuestLine(int iLine) {
    std::string line = "guest writes log line " + std::to_string(iLine) + " ";
    line.append(1000, '.');
    return line + "\n";
}

void Pause(int iMs) {
    timespec pause{iMs / 1000, static_cast<long>(iMs % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void WriteLines(const std::string& sLogPath, int iLines, int iPauseMs) {
    for (int i = 1; i <= iLines; ++i) {
        // Never created here: once the machine's folder is gone the guest stops.
        const int fd = ::open(sLogPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            ::_exit(0);
        const std::string line = GuestLine(i);
        const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        if (!written)
            ::_exit(0);
        Pause(iPauseMs);
    }
    ::_exit(0);
}

// Lets go of the caller's terminal, pipes and other descriptors.
void Detach() {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    ::close_range(3, ~0U, 0);
}

} // namespace

void StartGuestLogWriter(const std::string& sLogPath, int iLines, int iPauseMs) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot start the guest");
    if (child == 0) {
        Detach();
        // The grandchild is adopted by init, so nobody has to wait for it.
        if (::fork() == 0)
            WriteLines(sLogPath, iLines, iPauseMs);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace fakevmrun
