// Showing the main window with 100 machines in the jobs file must cost at most twice what reading
// "jobs.ini" and the 100 .vmx files alone costs, the benchmark's aim. Both are timed in turns, many rounds,
// and the medians are printed with their ratio.
//
//   bench_MainWindowBench [machines, default 100] [rounds, default 51]
#include "bench/BenchSupport.h"
#include "bench/QuietOffscreen.h"
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"

#include "db/AppDB.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "settingsfiles/ZRSettings.h"
#include "vmware/vmxReader.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What the window cannot do without: the jobs file and every machine's configuration.
void ReadJobsAndMachines() {
    const TVMBackupJobList jobs = TVMBackupJobsReader::ReadJobs();
    size_t names = 0;
    for (const TJobItem& job : jobs.Job)
        names += TvmxHardware::Read(job.fileName).DisplayName.size();
    if (names == 0)
        std::abort();
}

} // namespace

int main(int argc, char** argv) {
    const int machines = argc > 1 ? std::atoi(argv[1]) : 100;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 51;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DropOffscreenPlatformWarnings();
    QApplication app(argc, argv);

    TSandbox sandbox;
    sandbox.ApplyToProcess();
    sandbox.CreateDatabase(4);
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    sAppResourcesPath = std::string(TOLVANE_BUNDLE_DIR) + "/Contents/Resources/";
    TAppDB::connectToSQLDatabase();
    TZRSettings::CreateDefaults();
    for (int i = 1; i <= machines; ++i)
        TVMBackupJobsReader::addVMtoJobList(StandardSampleMachine("Machine " + std::to_string(i))
                                                .Write(sandbox.Home() + "/Virtual Machines"));

    auto window = std::make_unique<TfrmVMBackupStart>();
    std::vector<double> baseline, shown;
    for (int round = 0; round < rounds; ++round) {
        baseline.push_back(Seconds(ReadJobsAndMachines));
        shown.push_back(Seconds([&] {
            window->show();
            window->repaint();
            QApplication::processEvents();
        }));
        window->hide();
        QApplication::processEvents();
    }
    window.reset();
    TAppDB::disconnectSQLDatabase();

    const double base = Median(baseline);
    const double show = Median(shown);
    std::printf("reading jobs.ini and %d .vmx files: %8.2f ms (median of %d)\n", machines, base * 1e3,
                rounds);
    std::printf("showing the main window:             %8.2f ms (median of %d)\n", show * 1e3, rounds);
    TAims aims;
    aims.AtMost("ratio main window / reading", show / base, 2);
    return aims.Verdict();
}
