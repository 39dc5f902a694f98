#pragma once

#include <cstddef>
#include <functional>
#include <sys/types.h>

// The system calls a copy, a file write or the removal of an archive's file makes, replaceable so tests can
// fail a read or a write on purpose, or hold a job at one file. An empty call stands for the system's own.
struct TFileIoSeam {
    std::function<ssize_t(int, void*, size_t)> read;
    std::function<ssize_t(int, const void*, size_t)> write;
    std::function<int(int, const char*, int)> unlinkat;
};

// Writes every byte to an open descriptor through the seam's write (the system's without a seam),
// retrying after interruptions; false on an error, with errno set by the write that failed.
bool WriteAllThrough(const TFileIoSeam* pSeam, int fd, const void* pData, size_t size);
