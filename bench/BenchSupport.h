#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// What the benchmarks share: a stopwatch, files of incompressible contents, and the check of their aims.

inline double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Reads a file through, so that it lies in the page cache.
inline void ReadWhole(const std::string& sPath) {
    std::vector<char> buf(4 << 20);
    const int fd = ::open(sPath.c_str(), O_RDONLY);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
}

// Ends the benchmark when what it measures did not do its work: its figures would mean nothing, so it falls
// short of every aim.
inline void Check(bool bOK, const std::string& sWhat) {
    if (bOK)
        return;
    std::printf("FALLS SHORT: %s\n", sWhat.c_str());
    std::exit(1);
}

// A benchmark's aims, each checked and printed with its figure as soon as the figure is known; the verdict
// ends the output and gives the exit code.
class TAims {
public:
    void AtMost(const std::string& sWhat, double figure, double limit) {
        const bool met = figure <= limit;
        std::printf("aim: %s at most %.2f: %.2f, %s\n", sWhat.c_str(), limit, figure, met ? "met" : "missed");
        m_missed += met ? 0 : 1;
    }
    // PASS when every aim was met, FALLS SHORT otherwise; returns the exit code.
    int Verdict() const {
        if (m_missed == 0) {
            std::printf("PASS\n");
            return 0;
        }
        std::printf("FALLS SHORT: %d aim%s missed\n", m_missed, m_missed == 1 ? "" : "s");
        return 1;
    }

private:
    int m_missed = 0;
};

// Pseudo-random contents of iMiB mebibytes, different for each path, flushed so that the timed runs start
// from a quiet disk.
inline void MakeFile(const std::string& sPath, size_t iMiB) {
    std::vector<uint64_t> buf((1 << 20) / sizeof(uint64_t));
    uint64_t x = 0x9e3779b97f4a7c15ull ^ std::hash<std::string>{}(sPath);
    const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t i = 0; i < iMiB; ++i) {
        for (uint64_t& v : buf) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        if (::write(fd, buf.data(), 1 << 20) != (1 << 20))
            std::abort();
    }
    ::fsync(fd);
    ::close(fd);
}
