#pragma once

#include <string>
#include <sys/types.h>

// One open file descriptor, owned: closed when the object goes, moved but never copied. Every module that
// opens a file, a folder or a pipe end itself holds it in one of these.
class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The descriptor, -1 when none is held; still owned by this object.
    int Get() const { return m_fd; }
    // Gives the descriptor up without closing it.
    int Release() noexcept;
    // Closes the descriptor held, if any, and holds fd instead.
    void Reset(int fd = -1) noexcept;
    // Closes it now. False, with errno set, when the system reported an error: for a file just written that
    // can be the first sign that its data did not reach the disk. Nothing is held afterwards in either case.
    bool Close() noexcept;

private:
    int m_fd = -1;
};

// open(2) with O_CLOEXEC added, tried again after an interruption. Nothing is held, and errno tells why,
// when the file could not be opened.
[[nodiscard]] TFileDescriptor OpenFile(const std::string& sPath, int iFlags, mode_t iMode = 0);
// The same relative to an open folder (openat(2)), for walks in which a path swapped after a check must not
// redirect what is opened; sName is looked up in that folder.
[[nodiscard]] TFileDescriptor OpenFileAt(const TFileDescriptor& folder, const std::string& sName, int iFlags,
                                         mode_t iMode = 0);
