// The jobs window with 100 machines of 20 schedules each: showing it (reading both files, filling the list,
// selecting the first machine with its 20 schedule rows) is measured against reading "jobs.ini" and
// "schedules.ini" alone (at most twice as long is the aim); showing with the painting that follows is
// printed too.
//
//   bench_JobsWindowBench [machines, default 100] [schedules, default 20] [rounds, default 20]
#include "bench/BenchSupport.h"
#include "bench/desktop/DesktopBenchSupport.h"

#include "db/AppDB.h"
#include "db/AppDBJobs.h"
#include "db/AppDBVirtualMachines.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The schedules through the routines the schedule editor uses; the machines' jobs as the jobs window and
// the editor leave them, each schedule's Jobs row with a last run.
void FillJobs(const TSandbox& sandbox, int iMachines, int iSchedules) {
    TVMBackupSchedulesReader::ReadSchedules(); // the default schedules
    std::vector<std::string> schedules;
    for (int s = 1; schedules.size() < static_cast<size_t>(iSchedules); ++s) {
        const std::string id =
            TVMBackupSchedulesReader::addtoSchedulesList("Every week, copy " + std::to_string(s));
        TScheduleItem item;
        item.Description = "Every week, copy " + std::to_string(s);
        item.eType = stDayOfWeek;
        item.Days.set(s % 7 + 1);
        item.Time = (s % 24) * 3'600'000LL;
        item.iQuota = 4;
        TVMBackupSchedulesReader::updateSchedule(id, item);
        schedules.push_back(id);
    }
    const TDateTime lastRun = *ISOToDateTime("2024-04-28T23:31:00");
    for (int m = 1; m <= iMachines; ++m) {
        const std::string vmx =
            sandbox.Home() + "/Virtual Machines/Machine " + std::to_string(m) + ".vmwarevm/Machine.vmx";
        TAppDB::AddVirtualMachine("", vmx, "Machine " + std::to_string(m), false);
        TVMBackupJobsReader::addVMtoJobList(vmx);
        for (const std::string& schedule : schedules) {
            TVMBackupJobsReader::addScheduletoVM(vmx, schedule);
            const int number = TVMBackupSchedulesReader::ParseIDFromScheduleID(schedule);
            TAppDB::UpdateVMJobBackupStart(m, number, lastRun);
            TAppDB::UpdateVMJobBackupEnds(m, number, lastRun, bsSuccess);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const int machines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int schedules = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;

    TDesktopBench bench(argc, argv);
    const double fill = CpuSeconds([&] { FillJobs(bench.Sandbox(), machines, schedules); });
    bench.Start();

    size_t jobs = 0, read = 0;
    double files = 1e9, show = 1e9, showAndPaint = 1e9;
    for (int round = 0; round < rounds; ++round) {
        files = std::min(files, Seconds([&] {
                             jobs = TVMBackupJobsReader::ReadJobs().Job.size();
                             read = TVMBackupSchedulesReader::ReadSchedules().Schedule.size();
                         }));
        // The show runs the window's show handler; painting follows in the event loop.
        show = std::min(show, Seconds([&] { frmVMBackupJobs->ShowWindow(); }));
        frmVMBackupJobs->hide();
        QApplication::processEvents();
        showAndPaint = std::min(showAndPaint, Seconds([&] {
                                    frmVMBackupJobs->ShowWindow();
                                    QApplication::processEvents();
                                }));
        frmVMBackupJobs->hide();
        QApplication::processEvents();
    }
    const std::string selected = frmVMBackupJobs->GetSelectedVmx();

    std::printf(
        "%zu machines with %d schedules each, %zu schedules in all (filled in %.1f s of CPU), best of %d "
        "rounds\n",
        jobs, schedules, read, fill, rounds);
    std::printf("reading jobs.ini and schedules.ini    %8.2f ms\n", files * 1000);
    std::printf("showing the jobs window               %8.2f ms (selected: %s)\n", show * 1000,
                selected.empty() ? "none" : "the first machine");
    std::printf("showing and painting it               %8.2f ms\n", showAndPaint * 1000);
    std::printf("ratio                                 %8.2f\n", showAndPaint / files);
    TAims aims;
    aims.AtMost("ratio showing the jobs window / reading the two files", show / files, 2);
    return aims.Verdict();
}
