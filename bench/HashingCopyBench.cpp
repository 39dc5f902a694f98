// Speed of one backed-up file: the single-pass copy with its digest against the physical limit of a copy
// that digests what it writes, the slower of md5sum alone and cp -p then sync of the same file, all in the
// same run; beside them md5sum then cp -p (two passes) and a serial read-hash-write loop. Figures are
// ratios to the limit and the best of the rounds. The aim: the copy overlaps one core's MD5 with the disk
// instead of adding them, so it takes at most 1.15 times the limit; and its digest is md5sum's.
//
//   bench_HashingCopyBench [size in MiB, default 1024] [folder, default TMPDIR] [rounds, default 3]
#include "bench/BenchSupport.h"
#include "bench/CopyLimit.h"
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
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string src = dir + "/tolvane-bench-src", scratch = dir + "/tolvane-bench-copies";
    const std::string dst = scratch + "/copy";
    MakeFile(src, mib);

    TCopyLimit limit;
    double twoPasses = 1e9, serial = 1e9, single = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const std::string digest = limit.TimeMd5sum({src}).at(src);
        limit.TimeCopySynced({src}, scratch);
        twoPasses = std::min(twoPasses, TimeWritingInto({src}, scratch, [&] {
                                 RunChild("/usr/bin/md5sum", {"--", src});
                                 RunChild("/usr/bin/cp", {"-p", "--", src, dst});
                             }));
        serial = std::min(serial, TimeWritingInto({src}, scratch, [&] { SerialCopy(src, dst); }));
        TCopyOutcome copy;
        const auto copied = [&] {
            Check(copy.bOK, "the single-pass copy failed: " + copy.sError);
            Check(copy.sDigest == digest, "the single-pass copy's digest is not md5sum's");
            Check(Md5sum({dst})[dst] == digest, "the copy's bytes are not the file's");
        };
        single = std::min(single, TimeWritingInto(
                                      {src}, scratch, [&] { copy = CopyFileWithDigest(src, dst); }, copied));
    }
    std::filesystem::remove(src);

    std::printf("file: %zu MiB in %s, best of %d rounds\n", mib, dir.c_str(), rounds);
    limit.Print();
    limit.PrintAgainst("md5sum then cp -p (two passes)", twoPasses);
    limit.PrintAgainst("serial read-hash-write-flush", serial);
    limit.PrintAgainst("single-pass pipelined copy", single);
    TAims aims;
    aims.AtMost("single-pass copy / the limit", single / limit.Limit(), 1.15);
    return aims.Verdict();
}
