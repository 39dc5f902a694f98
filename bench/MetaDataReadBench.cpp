// Reading a "job.metadata" of a million entries (as an import reads it) against the least any reader of
// the file must do: read its bytes and walk its lines into keys and values, both from the page cache.
// Reading must stay linear in the file's size: at most three times as long as that walk is the aim (the
// bytes alone, read into a buffer sized once, take a few milliseconds and are printed for scale). The figures
// are the best of the rounds; the benchmark checks every entry it read and ends with PASS, or FALLS SHORT and
// exit code 1.
//
//   bench_MetaDataReadBench [entries, default 1000000] [rounds, default 5] [folder, default TMPDIR]
#include "bench/BenchSupport.h"
#include "testbed/Sandbox.h"

#include "ini/FileSizeLimits.h"
#include "ini/IniScanner.h"
#include "metadata/JobMetaDataReader.h"
#include "util/FileSystem.h"
#include "util/ReadOnlyFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double cAim = 3.0;

// The entries a backup of many files writes: names in the archive folder and its snapshot folder, sizes
// and digests that differ from entry to entry.
TJobMetaData ManyFiles(size_t iEntries, const std::string& sFile) {
    TJobMetaData md;
    md.Config = sFile;
    md.configVersion = "1.2";
    md.jobType = "Backup";
    md.hotBackup = true;
    md.sourcePath = "/Users/me/Virtual Machines/Big.vmwarevm/";
    md.vmx = md.sourcePath + "Big.vmx";
    md.startDate = "2024-03-01T04:05:09.007";
    md.Files.reserve(iEntries);
    char hash[33];
    for (size_t i = 0; i < iEntries; ++i) {
        std::snprintf(hash, sizeof hash, "%016zx%016zx", static_cast<size_t>(i * 0x9e3779b97f4a7c15ull), ~i);
        const std::string name = (i % 3 == 0 ? "backupSnapshot/Big-Snapshot" : "Big Disk-s") +
                                 std::to_string(i) + (i % 3 == 0 ? ".vmem" : ".vmdk");
        md.Files.push_back({name, 1000 + i, hash});
    }
    return md;
}

// Every entry as written, in the order written.
void CheckEntries(const TJobMetaData& read, const TJobMetaData& written) {
    Check(read.Files.size() == written.Files.size(), "not every entry was read");
    for (size_t i = 0; i < written.Files.size(); ++i) {
        const TJobFile &got = read.Files[i], &want = written.Files[i];
        if (got.Name != want.Name || got.Size != want.Size || got.Hash != want.Hash)
            Check(false, "entry " + std::to_string(i) + " was read as \"" + got.Name + "\", " +
                             std::to_string(got.Size) + ", \"" + got.Hash + "\"");
    }
}

} // namespace

int main(int argc, char** argv) {
    const size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1'000'000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const char* tmp = std::getenv("TMPDIR");
    TSandbox sandbox(argc > 3 ? argv[3] : (tmp && *tmp ? tmp : "/tmp"));
    const std::string file = sandbox.Base() + "/job.metadata";

    const TJobMetaData written = ManyFiles(entries, file);
    TJobMetaDataReader::updateBackupMetaData(written);
    const auto size = static_cast<uint64_t>(getFileSize(file));
    Check(size > 0 && size <= cMaxJobMetaDataBytes, "the metadata file was not written within its limit");
    ReadWhole(file);

    double bytesAlone = 1e9, walk = 1e9, reading = 1e9;
    for (int round = 0; round < rounds; ++round) {
        std::string bytes;
        bytesAlone = std::min(bytesAlone, Seconds([&] {
                                  Check(TReadOnlyFile(file, false).ReadAll(cMaxJobMetaDataBytes, bytes),
                                        "the file's bytes could not be read");
                              }));
        Check(bytes.size() == size, "not every byte was read");
        size_t walked = 0;
        walk = std::min(walk, Seconds([&] {
                            std::string whole, storage;
                            Check(TReadOnlyFile(file, false).ReadAll(cMaxJobMetaDataBytes, whole),
                                  "the file's bytes could not be read");
                            ScanIniLines(
                                IniText(whole, storage), [](std::string_view) {},
                                [&](std::string_view, std::string_view) { ++walked; });
                        }));
        Check(walked >= 3 * written.Files.size(), "the walk missed lines");
        TJobMetaData md;
        reading = std::min(reading, Seconds([&] { md = TJobMetaDataReader::Read(file); }));
        CheckEntries(md, written);
        Check(md.hotBackup && md.startDate == written.startDate, "the job's keys were read wrong");
    }

    const double ratio = reading / walk;
    std::printf("job.metadata of %zu entries, %.1f MiB, best of %d rounds\n", entries,
                static_cast<double>(size) / (1 << 20), rounds);
    std::printf("reading the bytes alone          %8.1f ms\n", bytesAlone * 1000);
    std::printf("reading its bytes, walking lines %8.1f ms\n", walk * 1000);
    std::printf("reading the metadata             %8.1f ms\n", reading * 1000);
    TAims aims;
    aims.AtMost("reading the metadata against reading and walking its lines", ratio, cAim);
    return aims.Verdict();
}
