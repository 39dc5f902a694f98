/*
 * Makes a uniquely named empty file for tolvanePeak to write into, rewrites a spawn request to run
 * through tolvanePeak, and reads the number back; the destructor deletes the file.
 */
#include "testbed/PeakReport.h"

#include "testbed/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

TPeakReport::TPeakReport() {
    const char* tmp = std::getenv("TMPDIR");
    // Absolute, as the program may run in another folder.
    std::string pattern =
        std::filesystem::absolute(tmp && *tmp ? tmp : "/tmp").string() + "/tolvane-peak-XXXXXX";
    // mkstemp replaces the XXXXXX and creates the file; only the path is needed, so the descriptor
    // is closed.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a peak report below " + pattern);
    ::close(fd);
    m_path = pattern;
}

TPeakReport::~TPeakReport() {
    ::unlink(m_path.c_str());
}

TSpawnRequest TPeakReport::Measured(TSpawnRequest request) const {
    // The new arguments are the report path, the original program, then the original arguments.
    request.args.insert(request.args.begin(), {m_path, request.sProgram});
    request.sProgram = BuiltProgramPath("tolvanePeak");
    return request;
}

std::optional<long> TPeakReport::PeakKiB() const {
    std::ifstream report(m_path);
    long kib = 0;
    // An empty or non-numeric report gives none.
    if (report >> kib)
        return kib;
    return std::nullopt;
}
