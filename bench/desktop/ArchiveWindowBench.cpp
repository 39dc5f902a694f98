// The archive window on a long-used installation: 10,000 archives and 1,000,000 file rows. Loading the
// grid is measured against running its query alone (every row stepped and every column read), and one
// progress tick of a running job against the two single-row reads it is made of. The aims: loading the
// grid at most twice the query alone, one tick at most 1 ms of CPU.
//
//   bench_ArchiveWindowBench [archives, default 10000] [file rows, default 1000000] [rounds, default 5]
#include "bench/BenchSupport.h"
#include "bench/desktop/DesktopBenchSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/SqlStatement.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/archive/ArchiveGridQuery.h"
#include "desktop/archive/VMBackupArchivefrm.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The inserts build 10 machines, then iArchives archives whose VMID cycles through 1..10, then
// iFileRows detail rows split evenly over the archives. All three inserts run inside one
// BEGIN/COMMIT.
void FillTables(long iArchives, long iFileRows) {
    // This gives the detail rows per archive. With the defaults it is 1,000,000 / 10,000 = 100, so
    // row x = 250 goes to archive 250/100 + 1 = 3 with ID 250%100 + 1 = 51. The max(1, ...) guards
    // against a zero archive count and against fewer rows than archives: 5 rows over 10 archives
    // gives 0, which becomes 1.
    const long perArchive = std::max(1L, iFileRows / std::max(1L, iArchives));
    const std::string sql =
        "BEGIN;"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10) "
        "INSERT INTO \"VirtualMachines\" (\"UUID.Bios\", \"Vmx\", \"Name\") SELECT 'uuid-' || x, "
        "'/Users/ann/VMs/Machine ' || x || '.vmwarevm/Machine ' || x || '.vmx', 'Machine ' || x FROM n;"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        std::to_string(iArchives) +
        ") INSERT INTO \"BackupArchive\" (\"BackupDateTime\", \"VMID\", \"ScheduleID\", \"Type\", "
        "\"Status\", "
        "\"Volume\", \"TotalSize\", \"TargetPath\", \"Duration\") SELECT "
        "strftime('%Y-%m-%dT%H:%M:%S.000Z', '2020-01-01', '+' || (x * 3) || ' hours'), x % 10 + 1, 0, "
        "x % 6, x % 9 + 1, '/Volumes/Backup ' || (x % 3), '68719476736', "
        "'/Volumes/Backup ' || (x % 3) || '/Tolvane/Archive/h/' || x || '/', x % 900 FROM n;"
        "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        std::to_string(iFileRows - 1) +
        ") INSERT INTO \"BackupArchiveDetails\" (\"BackupArchiveID\", \"ID\", \"FileName\", \"FileSize\", "
        "\"HashType\", \"Hash\") SELECT x / " +
        std::to_string(perArchive) + " + 1, x % " + std::to_string(perArchive) +
        " + 1, 'Virtual Disk-s' || (x % 100 + 1) || '.vmdk', '2147483648', 1, lower(hex(randomblob(16))) "
        "FROM n;"
        "COMMIT;";
    ExecuteScript(TAppDB::Connection(), sql.c_str());
}

// The grid's query alone: every row stepped and every column read.
size_t RunQueryAlone() {
    // This runs the same query text the grid loads, so the two timings cover the same rows.
    TSqlStatement query(TAppDB::Connection(), ArchiveGridQueryText());
    size_t rows = 0, bytes = 0;
    while (query.Step()) {
        // Every column is copied out, as the grid must do, so the baseline pays the same
        // conversions.
        const std::string date = query.Text(0), name = query.Text(1), volume = query.Text(2);
        const int64_t type = query.Int(3);
        const std::string status = query.Text(4);
        const int64_t duration = query.Int(5), id = query.Int(6);
        // The values read feed the result through this sum. The function returns the row count,
        // plus 1 only when every value summed to zero.
        bytes += date.size() + name.size() + volume.size() + status.size() +
                 static_cast<size_t>(type + duration + id);
        ++rows;
    }
    return rows + (bytes == 0 ? 1 : 0);
}

} // namespace

int main(int argc, char** argv) {
    const long archives = argc > 1 ? std::atol(argv[1]) : 10000;
    const long fileRows = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    // The bench is built first because it creates the sandbox's database and opens the connection
    // that FillTables and the UPDATE below use.
    TDesktopBench bench(argc, argv);
    const double fill = CpuSeconds([&] { FillTables(archives, fileRows); });
    // The running job works on the newest archive, whose current file is on disk.
    const std::string target = bench.Sandbox().Base() + "/Volumes/Backup/Tolvane/Archive/running/";
    fs::create_directories(target);
    // This writes a 1 MiB file with the name set as the archive's processing file, into the folder
    // set as its target path.
    std::ofstream(target + "Virtual Disk-s007.vmdk") << std::string(1 << 20, 'x');
    // Parameter ?1 is bound to the archive count, which is the ID of the archive the comment above
    // calls the newest. Its target path is pointed at the folder just made.
    TSqlStatement(TAppDB::Connection(),
                  "UPDATE \"BackupArchive\" SET \"TargetPath\" = ?2, \"ProcessedSize\" = '30000000000', "
                  "\"ProcessingFile\" = 'Virtual Disk-s007.vmdk', \"Status\" = 3 WHERE \"ID\" = ?1")
        .Bind(1, static_cast<int>(archives))
        .Bind(2, target)
        .Execute();
    // Start closes the bench's own connection and runs the desktop's start-up, so it must come
    // after all rows are written.
    bench.Start();

    // The window is shown once, and its events are processed, before the rounds begin, so the
    // first-show cost is not in any figure.
    frmVMBackupArchive->ShowWindow();
    QApplication::processEvents();
    size_t rows = 0;
    int shown = 0;
    double query = 1e9, load = 1e9, loadAndPaint = 1e9;
    for (int round = 0; round < rounds; ++round) {
        query = std::min(query, Seconds([&] { rows = RunQueryAlone(); }));
        // Processing events after the timed load drains what the load queued, so that work does
        // not fall into the next timing.
        load = std::min(load, Seconds([&] { shown = frmVMBackupArchive->LoadGridFromDatabase(); }));
        QApplication::processEvents();
        loadAndPaint = std::min(loadAndPaint, Seconds([&] {
                                    frmVMBackupArchive->LoadGridFromDatabase();
                                    QApplication::processEvents();
                                }));
    }

    // The newest archive is set as the current job, so each ProgressUpdate finds a running job to
    // report.
    TAppDB::updateCurrentJob(true, static_cast<int>(archives),
                             "/Users/ann/VMs/Machine 1.vmwarevm/Machine 1.vmx", jtOnDemand);
    frmVMBackupArchive->ProgressUpdate(); // the grid reloads once for the new job
    const int ticks = 2000;
    // The CPU time is averaged over 2000 ticks. The baseline below repeats, per tick, the job read
    // and the single archive-row read.
    const double tickCpu = CpuSeconds([&] {
                               for (int i = 0; i < ticks; ++i)
                                   frmVMBackupArchive->ProgressUpdate();
                           }) /
                           ticks;
    const double readsCpu = CpuSeconds([&] {
                                for (int i = 0; i < ticks; ++i) {
                                    const TJobStatus job = TAppDB::readCurrentJob();
                                    TAppDB::BARecordforArchiveID(job.JobArchiveID);
                                }
                            }) /
                            ticks;

    std::printf("%ld archives, %ld file rows (filled in %.1f s of CPU), best of %d rounds\n", archives,
                fileRows, fill, rounds);
    std::printf("grid query alone (%zu rows)        %8.2f ms\n", rows, query * 1000);
    std::printf("loading the grid (%d rows)         %8.2f ms\n", shown, load * 1000);
    std::printf("ratio                              %8.2f\n", load / query);
    std::printf("loading and painting it            %8.2f ms\n", loadAndPaint * 1000);
    std::printf("ratio                              %8.2f\n", loadAndPaint / query);
    std::printf("one progress tick, CPU             %8.3f ms\n", tickCpu * 1000);
    std::printf("its two row reads alone, CPU       %8.3f ms\n", readsCpu * 1000);
    std::printf("ratio                              %8.2f\n", tickCpu / readsCpu);
    frmVMBackupArchive->hide();
    TAims aims;
    // Both aims must hold for the verdict to pass; every figure is the best over the rounds,
    // except the ticks, which are averages.
    aims.AtMost("ratio loading the grid / its query alone", load / query, 2);
    aims.AtMost("one progress tick, ms of CPU", tickCpu * 1000, 1);
    return aims.Verdict();
}
