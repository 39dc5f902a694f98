#include "copy/HashingCopy.h"

#include "copy/Md5Digest.h"
#include "util/FileDescriptor.h"
#include "util/NoFollow.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t cChunkSize = 4u << 20;
constexpr uint64_t cSlots = 6;
// Chunks that may stay dirty in the page cache behind the writer before it waits for them: enough that a
// slow moment of the disk does not stall the hasher, few enough that the final flush stays short.
constexpr uint64_t cFlushLag = 16;

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

// The ring of buffers: the reader fills slot n % cSlots, the hasher and the writer both consume it, and
// the reader reuses it only when both are done with it.
class TPipeline {
public:
    // verify: the destination opened for reading too, to read the copy back; -1 for none.
    TPipeline(int src, int dst, int verify, const TFileIoSeam& seam)
        : m_src(src), m_dst(dst), m_verify(verify), m_seam(seam) {
        for (auto& slot : m_slots)
            slot.data.reset(new char[cChunkSize]);
    }

    TCopyOutcome Run() {
        std::thread reader([this] { ReadLoop(); });
        std::thread writer([this] { WriteLoop(); });
        TMd5Digest written;
        std::thread verifier;
        if (m_verify >= 0)
            verifier = std::thread([this, &written] { VerifyLoop(written); });
        TMd5Digest digest;
        HashLoop(digest);
        reader.join();
        writer.join();
        if (verifier.joinable())
            verifier.join();
        TCopyOutcome out;
        out.iBytes = m_bytes;
        out.sError = m_error;
        out.bOK = m_error.empty();
        out.sDigest = digest.HexDigest();
        const std::string writtenDigest = written.HexDigest();
        if (m_verify >= 0 && m_verified == m_writtenBytes)
            out.sWrittenDigest = writtenDigest;
        return out;
    }

private:
    struct TSlot {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };

    void Fail(const std::string& sError) {
        std::lock_guard lock(m_mutex);
        if (m_error.empty())
            m_error = sError;
        m_cv.notify_all();
    }

    // Waits until chunk n is there or nothing more will come; false when the consumer should stop.
    bool WaitForChunk(uint64_t n) {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return !m_error.empty() || m_produced > n || m_eof; });
        return m_error.empty() && m_produced > n;
    }

    void Consumed(uint64_t& counter) {
        std::lock_guard lock(m_mutex);
        ++counter;
        m_cv.notify_all();
    }

    void ReadLoop() {
        for (uint64_t n = 0;; ++n) {
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock,
                          [&] { return !m_error.empty() || n - std::min(m_hashed, m_written) < cSlots; });
                if (!m_error.empty())
                    return;
            }
            TSlot& slot = m_slots[n % cSlots];
            size_t filled = 0;
            bool eof = false;
            while (filled < cChunkSize) {
                const ssize_t got = m_seam.read(m_src, slot.data.get() + filled, cChunkSize - filled);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return Fail(ErrnoText("read error", errno));
                if (got == 0) {
                    eof = true;
                    break;
                }
                filled += static_cast<size_t>(got);
            }
            std::lock_guard lock(m_mutex);
            slot.size = filled;
            if (filled > 0) {
                ++m_produced;
                m_bytes += filled;
            }
            m_eof = eof;
            m_cv.notify_all();
            if (eof)
                return;
        }
    }

    void HashLoop(TMd5Digest& digest) {
        for (uint64_t n = 0; WaitForChunk(n); ++n) {
            const TSlot& slot = m_slots[n % cSlots];
            digest.Update(slot.data.get(), slot.size);
            Consumed(m_hashed);
        }
    }

    void WriteLoop() {
        WriteChunks();
        std::lock_guard lock(m_mutex);
        m_writerDone = true;
        m_cv.notify_all();
    }

    void WriteChunks() {
        off_t offset = 0;
        std::vector<std::pair<off_t, size_t>> written;
        for (uint64_t n = 0; WaitForChunk(n); ++n) {
            const TSlot& slot = m_slots[n % cSlots];
            size_t done = 0;
            while (done < slot.size) {
                const ssize_t put = m_seam.write(m_dst, slot.data.get() + done, slot.size - done);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    return Fail(ErrnoText("write error", put < 0 ? errno : ENOSPC));
                done += static_cast<size_t>(put);
            }
            offset += static_cast<off_t>(slot.size);
            // The slot's bytes are in the page cache now: the reader may refill it while the flush waits.
            {
                std::lock_guard lock(m_mutex);
                m_writtenBytes = static_cast<uint64_t>(offset);
                ++m_written;
                m_cv.notify_all();
            }
            Flush(offset - static_cast<off_t>(slot.size), slot.size, written);
        }
    }

    // Reads the copy back behind the writer, from the pages it just wrote, and digests it.
    void VerifyLoop(TMd5Digest& digest) {
        std::unique_ptr<char[]> buffer(new char[cChunkSize]);
        for (;;) {
            uint64_t from = 0, to = 0;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock,
                          [&] { return !m_error.empty() || m_writtenBytes > m_verified || m_writerDone; });
                if (!m_error.empty() || m_writtenBytes == m_verified)
                    return StopVerifying();
                from = m_verified;
                to = std::min(m_writtenBytes, from + cChunkSize);
            }
            const ssize_t got = ::pread(m_verify, buffer.get(), to - from, static_cast<off_t>(from));
            if (got < 0 && errno == EINTR)
                continue;
            std::unique_lock lock(m_mutex);
            if (got <= 0) {
                // Shorter than what was written: something cut the copy, whose digest cannot stand (the
                // verified count stays below the written one, so no digest is given).
                return StopVerifying();
            }
            lock.unlock();
            digest.Update(buffer.get(), static_cast<size_t>(got));
            lock.lock();
            m_verified += static_cast<uint64_t>(got);
            m_cv.notify_all();
        }
    }

    // With the lock held.
    void StopVerifying() {
        m_verifierDone = true;
        m_cv.notify_all();
    }

    // The writer drops a chunk's pages only once the verifier has read them.
    void WaitForReadBack(uint64_t iEnd) {
        if (m_verify < 0)
            return;
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return !m_error.empty() || m_verifierDone || m_verified >= iEnd; });
    }

    // Starts writing each chunk out at once and waits for the one cFlushLag chunks behind, so the copy
    // streams to the disk instead of piling dirty pages up for the final flush.
    void Flush(off_t offset, size_t size, std::vector<std::pair<off_t, size_t>>& written) {
#ifdef __linux__
        ::sync_file_range(m_dst, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
        written.emplace_back(offset, size);
        if (written.size() > cFlushLag) {
            const auto [off, len] = written[written.size() - 1 - cFlushLag];
            WaitForReadBack(static_cast<uint64_t>(off) + len);
            ::sync_file_range(m_dst, off, static_cast<off_t>(len),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
            ::posix_fadvise(m_dst, off, static_cast<off_t>(len), POSIX_FADV_DONTNEED);
        }
#else
        (void)offset;
        (void)size;
        (void)written;
#endif
    }

    int m_src, m_dst, m_verify;
    const TFileIoSeam& m_seam;
    TSlot m_slots[cSlots];
    std::mutex m_mutex;
    std::condition_variable m_cv;
    uint64_t m_produced = 0, m_hashed = 0, m_written = 0, m_bytes = 0;
    bool m_eof = false;
    std::string m_error;
    uint64_t m_writtenBytes = 0, m_verified = 0;
    bool m_writerDone = false, m_verifierDone = false;
};

// What `cp -p` keeps: owner and group (where the rights the copy is made with may set them), then the
// mode, then times. Never a setuid or setgid bit: a copy must not hand anyone another user's rights.
std::string KeepAttributes(int dst, const struct stat& st) {
    if (::fchown(dst, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        return ErrnoText("cannot set the owner", errno);
    if (::fchmod(dst, st.st_mode & 01777) != 0)
        return ErrnoText("cannot set the mode", errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(dst, times) != 0)
        return ErrnoText("cannot set the times", errno);
    return {};
}

// A file on a disk that others may write to: a pipe or device in its place must neither block the open nor
// be written, and a regular file there is emptied only once it is known to be one.
std::string PrepareDestination(int dst, const std::string& sDestination) {
    struct stat st {};
    if (::fstat(dst, &st) != 0)
        return ErrnoText("cannot inspect " + sDestination, errno);
    if (!S_ISREG(st.st_mode))
        return sDestination + " is not a regular file";
    if (::ftruncate(dst, 0) != 0)
        return ErrnoText("cannot empty " + sDestination, errno);
    return {};
}

bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

TCopyOutcome CopyFileWithDigest(const std::string& sSource, const std::string& sDestination,
                                const TFileIoSeam* pSeam, TCopyCheck eCheck) {
    TCopyOutcome failed;
    // Without blocking: a pipe in the source's place opens at once and is refused below.
    struct stat st {};
    const TFileDescriptor src = OpenNoFollow(sSource, O_RDONLY, st);
    if (!src.IsOpen()) {
        failed.sError = ErrnoText("cannot open " + sSource, errno);
        return failed;
    }
    if (!S_ISREG(st.st_mode)) {
        failed.sError = sSource + " is not a regular file";
        return failed;
    }
    struct stat existing {};
    TFileDescriptor dst =
        OpenNoFollow(sDestination, (eCheck == ccReadBack ? O_RDWR : O_WRONLY) | O_CREAT, existing, 0600);
    if (!dst.IsOpen()) {
        failed.sError = ErrnoText("cannot create " + sDestination, errno);
        return failed;
    }
    return CopyOpenFileWithDigest(src.Get(), st, std::move(dst), sDestination, pSeam, eCheck);
}

TCopyOutcome CopyOpenFileWithDigest(int iSource, const struct stat& source, TFileDescriptor destination,
                                    const std::string& sDestination, const TFileIoSeam* pSeam,
                                    TCopyCheck eCheck) {
    TFileIoSeam seam;
    seam.read =
        pSeam && pSeam->read ? pSeam->read : [](int fd, void* b, size_t n) { return ::read(fd, b, n); };
    seam.write = pSeam && pSeam->write ? pSeam->write
                                       : [](int fd, const void* b, size_t n) { return ::write(fd, b, n); };
    TCopyOutcome failed;
    failed.sError = PrepareDestination(destination.Get(), sDestination);
    if (!failed.sError.empty())
        return failed;
    ::posix_fadvise(iSource, 0, 0, POSIX_FADV_SEQUENTIAL);
    const int readBack = eCheck == ccReadBack ? destination.Get() : -1;
    TCopyOutcome out = TPipeline(iSource, destination.Get(), readBack, seam).Run();
    struct stat after {};
    out.bSourceChanged = ::fstat(iSource, &after) != 0 || !SameState(source, after);
    if (!out.bOK)
        return out;
    if (std::string err = KeepAttributes(destination.Get(), source); !err.empty()) {
        out.bOK = false;
        out.sError = err;
        return out;
    }
    if (::fdatasync(destination.Get()) != 0) {
        out.bOK = false;
        out.sError = ErrnoText("cannot flush " + sDestination, errno);
        return out;
    }
    if (!destination.Close()) {
        out.bOK = false;
        out.sError = ErrnoText("cannot close " + sDestination, errno);
    }
    return out;
}
