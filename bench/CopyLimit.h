#pragma once

#include "bench/BenchSupport.h"
#include "testbed/ChildProcess.h"
#include "testbed/Md5sumTool.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Times work on files read into the page cache first, writing into sFolder (made for it); then, untimed,
// check looks at what it wrote, the folder is removed and the disk left quiet.
inline double TimeWritingInto(const std::vector<std::string>& files, const std::string& sFolder,
                              const std::function<void()>& work, const std::function<void()>& check = {}) {
    for (const std::string& f : files)
        ReadWhole(f);
    std::filesystem::create_directories(sFolder);
    const double seconds = Seconds(work);
    if (check)
        check();
    std::filesystem::remove_all(sFolder);
    ::sync();
    return seconds;
}

// The physical limit of a copy that digests what it writes: it reads every byte through MD5 on one core
// and puts every byte durably on the disk, and at best overlaps the two. So no such copy beats the slower
// of md5sum alone and cp -p then sync over the same bytes, timed in the same run; each is the best of
// the rounds it was timed in.
class TCopyLimit {
public:
    // Times md5sum alone over files (read from the page cache) and gives its digests, keyed by path.
    std::map<std::string, std::string> TimeMd5sum(const std::vector<std::string>& files) {
        for (const std::string& f : files)
            ReadWhole(f);
        std::map<std::string, std::string> digests;
        m_md5sum = std::min(m_md5sum, Seconds([&] { digests = Md5sum(files); }));
        Check(digests.size() == files.size(), "md5sum did not digest every file");
        return digests;
    }

    // Times cp -p of files into sFolder and sync of the copies.
    void TimeCopySynced(const std::vector<std::string>& files, const std::string& sFolder) {
        std::vector<std::string> cpArgs{"-p", "--"}, copies;
        for (const std::string& f : files) {
            cpArgs.push_back(f);
            copies.push_back(sFolder + "/" + std::filesystem::path(f).filename().string());
        }
        cpArgs.push_back(sFolder);
        bool copied = false;
        m_copySynced = std::min(m_copySynced, TimeWritingInto(files, sFolder, [&] {
                                    copied = RunChild("/usr/bin/cp", cpArgs).iExitCode == 0 &&
                                             RunChild("/usr/bin/sync", copies).iExitCode == 0;
                                }));
        Check(copied, "cp -p then sync failed");
    }

    double Md5sumAlone() const { return m_md5sum; }
    double CopySynced() const { return m_copySynced; }
    double Limit() const { return std::max(m_md5sum, m_copySynced); }

    // The two figures and the limit, as the first lines of a table of ratios to the limit.
    void Print() const {
        PrintAgainst("md5sum alone", m_md5sum);
        PrintAgainst("cp -p then sync", m_copySynced);
        PrintAgainst("limit: the slower of the two", Limit());
    }
    // A further line of that table.
    void PrintAgainst(const char* sWhat, double seconds) const {
        std::printf("%-36s %7.2f s  %.2f\n", sWhat, seconds, seconds / Limit());
    }

private:
    double m_md5sum = 1e9, m_copySynced = 1e9;
};
