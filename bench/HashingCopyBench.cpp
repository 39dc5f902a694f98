// Speed of one backed-up file: the single-pass copy with its digest against md5sum alone, plain cp -p, and
// a serial read-hash-write loop, all on the same file in the same run. Figures are ratios to md5sum. The
// aim: the copy runs at the speed of the slower of one core's MD5 and the disk, not at their sum, so it
// takes at most 1.05 times the slower of md5sum alone and cp -p with sync; and its digest is md5sum's.
//
//   bench_HashingCopyBench [size in MiB, default 1024] [folder, default TMPDIR]
#include "bench/BenchSupport.h"
#include "testbed/ChildProcess.h"
#include "testbed/Md5sumTool.h"

#include "copy/HashingCopy.h"
#include "copy/Md5Digest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void SerialCopy(const std::string& src, const std::string& dst) {
    const int in = ::open(src.c_str(), O_RDONLY);
    const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    TMd5Digest digest;
    std::vector<char> buf(4 << 20);
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0) {
        digest.Update(buf.data(), static_cast<size_t>(n));
        if (::write(out, buf.data(), static_cast<size_t>(n)) != n)
            std::abort();
    }
    ::fdatasync(out);
    ::close(in);
    ::close(out);
    digest.HexDigest();
}

} // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp");
    const std::string src = dir + "/tolvane-bench-src", dst = dir + "/tolvane-bench-dst";
    MakeFile(src, mib);
    ReadWhole(src);

    std::map<std::string, std::string> digests;
    const double md5sum = Seconds([&] { digests = Md5sum({src}); });
    const double cp = Seconds([&] {
        RunChild("/usr/bin/cp", {"-p", src, dst});
        RunChild("/usr/bin/sync", {dst});
    });
    std::filesystem::remove(dst);
    const double serial = Seconds([&] { SerialCopy(src, dst); });
    std::filesystem::remove(dst);
    TCopyOutcome copy;
    const double single = Seconds([&] { copy = CopyFileWithDigest(src, dst); });
    Check(copy.bOK, "the single-pass copy failed: " + copy.sError);
    Check(copy.sDigest == digests[src], "the single-pass copy's digest is not md5sum's");
    Check(Md5sum({dst})[dst] == digests[src], "the copy's bytes are not the file's");
    std::filesystem::remove(dst);
    const double separate = md5sum + cp;

    std::printf("file: %zu MiB in %s\n", mib, dir.c_str());
    std::printf("md5sum alone                 %.2f s  1.00\n", md5sum);
    std::printf("cp -p and sync               %.2f s  %.2f\n", cp, cp / md5sum);
    std::printf("md5sum then cp (two passes)  %.2f s  %.2f\n", separate, separate / md5sum);
    std::printf("serial read-hash-write-flush %.2f s  %.2f\n", serial, serial / md5sum);
    std::printf("single-pass pipelined copy   %.2f s  %.2f\n", single, single / md5sum);
    std::filesystem::remove(src);
    TAims aims;
    aims.AtMost("single-pass copy / the slower of md5sum alone and cp -p with sync",
                single / std::max(md5sum, cp), 1.05);
    return aims.Verdict();
}
