/*
 * Runs CopyFileWithDigest and Md5OfFile on real files in a temporary folder: each test writes a
 * source, copies it, and checks the outcome's bOK, iBytes, sDigest, sError and bSourceChanged
 * against the copy on disk. A TFileIoSeam passed as the third argument replaces the read or write
 * call, so I/O errors and a source that shrinks mid-copy can be staged without a faulty disk.
 * Links, pipes and folders on either side, and a source another thread keeps appending to, are
 * covered too.
 */
#include "tests/support/TestSupport.h"

#include "copy/HashingCopy.h"
#include "copy/Md5Digest.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fills size bytes from an xorshift sequence, so every run writes the same content and a misplaced
// or repeated block changes both the copy and its digest; a size of 0 gives an empty string.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// 4 << 20 is 4,194,304 bytes; the sizes below sit on, and one byte either side of, its multiples.
constexpr size_t cChunk = 4u << 20;

TEST(HashingCopyTest, CopiesEveryByteAndDigestsWhatItCopied) {
    TTempDir dir;
    // Every size reuses the names src and dst, so each pass after the first copies over the
    // previous pass's copy.
    for (size_t size : {size_t{0}, size_t{1}, cChunk - 1, cChunk, cChunk + 1, 7 * cChunk + 5}) {
        const std::string src = dir.File("src"), dst = dir.File("dst");
        WriteFileText(src, Pattern(size));
        const TCopyOutcome out = CopyFileWithDigest(src, dst);
        ASSERT_TRUE(out.bOK) << size << ": " << out.sError;
        EXPECT_EQ(out.iBytes, size);
        EXPECT_EQ(ReadFileText(dst), ReadFileText(src)) << size;
        EXPECT_EQ(out.sDigest, Md5OfFile(src)) << size;
    }
    // A path that does not exist digests to the empty string, not to the digest of zero bytes.
    EXPECT_EQ(Md5OfFile(dir.File("empty-does-not-exist")), "");
    WriteFileText(dir.File("abc"), "abc");
    // This is the standard MD5 digest of the three bytes "abc", which ties Md5OfFile to the plain
    // algorithm.
    EXPECT_EQ(Md5OfFile(dir.File("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HashingCopyTest, KeepsModeAndTimesAndReplacesAnOldCopy) {
    TTempDir dir;
    const std::string src = dir.File("machine.vmx"), dst = dir.File("copy.vmx");
    WriteFileText(src, "config");
    ::chmod(src.c_str(), 0640);
    // utimensat takes the access time first and the modification time second; only the second
    // (1100000000 s, 123456789 ns) is checked, down to the nanosecond.
    const struct timespec times[2] = {{1000000000, 5}, {1100000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
    // The longer file already at the destination must be cut to the new length, or its tail would
    // remain after "config".
    WriteFileText(dst, "an older and much longer copy");
    ASSERT_TRUE(CopyFileWithDigest(src, dst).bOK);
    struct stat st {};
    ASSERT_EQ(::stat(dst.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(ReadFileText(dst), "config");
}

TEST(HashingCopyTest, ReadOrWriteErrorFailsTheFile) {
    TTempDir dir;
    WriteFileText(dir.File("src"), Pattern(3 * cChunk));
    std::atomic<int> calls{0};
    TFileIoSeam failingRead;
    failingRead.read = [&](int fd, void* b, size_t n) -> ssize_t {
        // The first read succeeds and the second fails with EIO, so the error arrives after data
        // has already been read from a source three cChunk long.
        if (++calls == 2) {
            errno = EIO;
            return -1;
        }
        return ::read(fd, b, n);
    };
    TCopyOutcome out = CopyFileWithDigest(dir.File("src"), dir.File("dst"), &failingRead);
    EXPECT_FALSE(out.bOK);
    EXPECT_NE(out.sError.find("read error"), std::string::npos) << out.sError;

    TFileIoSeam diskFull;
    std::atomic<size_t> written{0};
    diskFull.write = [&](int fd, const void* b, size_t n) -> ssize_t {
        // Writes pass until their running total would exceed cChunk + 100 bytes; the write that
        // would cross that limit fails with ENOSPC, whose system text the error must carry.
        if (written + n > cChunk + 100) {
            errno = ENOSPC;
            return -1;
        }
        written += n;
        return ::write(fd, b, n);
    };
    out = CopyFileWithDigest(dir.File("src"), dir.File("dst"), &diskFull);
    EXPECT_FALSE(out.bOK);
    EXPECT_NE(out.sError.find("No space left"), std::string::npos) << out.sError;
}

TEST(HashingCopyTest, LinksAreNeverFollowed) {
    TTempDir dir;
    WriteFileText(dir.File("secret"), "not for the backup disk");
    fs::create_symlink(dir.File("secret"), dir.File("link"));
    EXPECT_FALSE(CopyFileWithDigest(dir.File("link"), dir.File("out")).bOK);
    // A refused link as the source must leave no destination file behind.
    EXPECT_FALSE(fs::exists(dir.File("out")));

    WriteFileText(dir.File("src"), "data");
    fs::create_symlink(dir.File("secret"), dir.File("planted"));
    // A link planted where the copy goes is refused as well, and the file it names keeps its text,
    // so nothing is written through it.
    EXPECT_FALSE(CopyFileWithDigest(dir.File("src"), dir.File("planted")).bOK);
    EXPECT_EQ(ReadFileText(dir.File("secret")), "not for the backup disk");
    EXPECT_FALSE(CopyFileWithDigest(dir.File("missing"), dir.File("out")).bOK);
}

// A pipe in either place would block an open for good; a folder or a pipe where the copy goes is never
// written, while an older regular copy there is replaced.
TEST(HashingCopyTest, OnlyRegularFilesAreOpenedAndNothingWaits) {
    TTempDir dir;
    WriteFileText(dir.File("src"), "data");
    // No process holds the other end of this pipe, so the write case expects ENXIO's text, which
    // POSIX gives a non-blocking write-only open of a FIFO without a reader.
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    fs::create_directories(dir.File("folder"));
    const struct {
        const char* what;
        std::string source, destination, error;
    } cases[] = {
        {"a pipe to read", dir.File("pipe"), dir.File("out"), "is not a regular file"},
        {"a folder to read", dir.File("folder"), dir.File("out"), "is not a regular file"},
        {"a pipe to write", dir.File("src"), dir.File("pipe"), "No such device or address"},
        {"a folder to write", dir.File("src"), dir.File("folder"), "Is a directory"},
    };
    for (const auto& c : cases) {
        const TCopyOutcome out = CopyFileWithDigest(c.source, c.destination);
        EXPECT_FALSE(out.bOK) << c.what;
        EXPECT_NE(out.sError.find(c.error), std::string::npos) << c.what << ": " << out.sError;
        // Checking "out" after every case shows that a refused source also creates no destination.
        EXPECT_FALSE(fs::exists(dir.File("out"))) << c.what;
    }
    // With a reader at the other end the pipe opens, and is refused before a byte goes into it.
    const int reader = ::open(dir.File("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const TCopyOutcome piped = CopyFileWithDigest(dir.File("src"), dir.File("pipe"));
    EXPECT_NE(piped.sError.find("is not a regular file"), std::string::npos) << piped.sError;
    char byte;
    // A read of 0 means the copier closed its end with nothing written; had a byte gone in it
    // would be returned, and an open writer would give EAGAIN instead.
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);

    WriteFileText(dir.File("old"), "an older and longer copy");
    const TCopyOutcome out = CopyFileWithDigest(dir.File("src"), dir.File("old"));
    ASSERT_TRUE(out.bOK) << out.sError;
    EXPECT_EQ(ReadFileText(dir.File("old")), "data");
    // A source left alone during the copy does not set bSourceChanged.
    EXPECT_FALSE(out.bSourceChanged);
}

// A source cut short while it is read: the copy holds what was read, and the outcome says the source
// changed under it.
TEST(HashingCopyTest, SourceChangedWhileCopiedIsReported) {
    TTempDir dir;
    const std::string src = dir.File("disk-flat.vmdk");
    WriteFileText(src, Pattern(3 * cChunk));
    TFileIoSeam seam;
    seam.read = [&](int fd, void* b, size_t n) -> ssize_t {
        // When a read would start at offset cChunk, the file is first cut to cChunk + 10 bytes, so
        // only 10 bytes remain from there: 4,194,304 + 10 = 4,194,314 gives the expected iBytes.
        if (::lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(cChunk))
            fs::resize_file(src, cChunk + 10);
        return ::read(fd, b, n);
    };
    const TCopyOutcome out = CopyFileWithDigest(src, dir.File("copy"), &seam);
    ASSERT_TRUE(out.bOK) << out.sError;
    EXPECT_TRUE(out.bSourceChanged);
    EXPECT_EQ(out.iBytes, cChunk + 10);
}

TEST(HashingCopyTest, GrowingSourceGivesADigestThatMatchesTheCopy) {
    // The log of a running machine keeps growing while it is copied; what is recorded must describe the
    // copy, or a later restore check would reject it.
    TTempDir dir;
    const std::string src = dir.File("vmware.log");
    WriteFileText(src, Pattern(6 * cChunk));
    std::atomic<bool> stop{false};
    std::thread appender([&] {
        std::ofstream out(src, std::ios::app | std::ios::binary);
        const std::string line = "guest still writing\n";
        // The loop writes and flushes with no pause, so the source keeps growing for the whole
        // copy; stop is atomic because this thread reads it while the test thread sets it.
        while (!stop) {
            out << line << std::flush;
        }
    });
    const TCopyOutcome out = CopyFileWithDigest(src, dir.File("copy"));
    stop = true;
    // The thread must be joined before its object is destroyed, or std::terminate is called.
    appender.join();
    ASSERT_TRUE(out.bOK) << out.sError;
    // Both checks read the copy, not the source, which by now has grown past what was copied.
    EXPECT_EQ(out.iBytes, fs::file_size(dir.File("copy")));
    EXPECT_EQ(out.sDigest, Md5OfFile(dir.File("copy")));
}

} // namespace
