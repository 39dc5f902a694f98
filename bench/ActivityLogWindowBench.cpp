// The activity log window reads its rows as the grid scrolls to them, so it must open with a million rows
// about as fast as with a thousand: the window is shown (its rows loaded and painted) on a database with
// 1,000 Log rows and on one with 1,000,000, and the median time of each is printed with their ratio. The
// aim: that ratio at most 2. For scale, the time to read every row of the big log once is printed as well.
//
//   bench_ActivityLogWindowBench [big rows, default 1000000] [shows, default 15]
#include "bench/BenchSupport.h"
#include "bench/QuietOffscreen.h"
#include "testbed/Sandbox.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "desktop/activitylog/ActivityLogQuery.h"
#include "desktop/activitylog/VMBackupLogfrm.h"
#include "process/ProcessSettings.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A log of two machines, one summary row in four, as a long-used installation has.
void FillLog(long iRows) {
    TAppDB::AddVirtualMachine("uuid-1", "/vms/Office.vmx", "Office Desktop", false);
    TAppDB::AddVirtualMachine("uuid-2", "/vms/Web.vmx", "Web Server", false);
    const std::string sql =
        "BEGIN; WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        std::to_string(iRows - 1) +
        ") INSERT INTO \"Log\" (\"BackupDateTime\", \"VMID\", \"Process\", \"Status\", "
        "\"Level\", \"Description\") SELECT '2024-01-01T10:00:00.000', x % 2 + 1, x % 8 + 1, 1, "
        "CASE WHEN x % 4 = 0 THEN 0 ELSE 1 END, 'Virtual Disk-s' || (x % 50 + 1) || '.vmdk' "
        "FROM n; COMMIT;";
    ExecuteScript(TAppDB::Connection(), sql.c_str());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median time of showing the window (rows loaded, grid laid out and painted).
double ShowTime(int iShows) {
    auto window = std::make_unique<TfrmVMBackupLog>();
    std::vector<double> times;
    // The first show of each round is not counted: it pays for the fonts and the style once.
    for (int i = -1; i < iShows; ++i) {
        const double t = Seconds([&] {
            window->show();
            window->repaint();
            QApplication::processEvents();
        });
        if (i >= 0)
            times.push_back(t);
        window->hide();
        QApplication::processEvents();
    }
    return Median(times);
}

struct TLogDatabase {
    TSandbox sandbox;
    explicit TLogDatabase(long iRows) {
        sandbox.CreateDatabase(4);
        sUserAppSupportPath = sandbox.UserAppSupportPath();
        TAppDB::connectToSQLDatabase();
        FillLog(iRows);
    }
    ~TLogDatabase() { TAppDB::disconnectSQLDatabase(); }
};

} // namespace

int main(int argc, char** argv) {
    const long bigRows = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const int shows = argc > 2 ? std::atoi(argv[2]) : 15;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DropOffscreenPlatformWarnings();
    QApplication app(argc, argv);
    sAppResourcesPath = std::string(TOLVANE_BUNDLE_DIR) + "/Contents/Resources/";

    double small = 0, big = 0, fullRead = 0;
    {
        TLogDatabase db(1'000);
        small = ShowTime(shows);
    }
    {
        TLogDatabase db(bigRows);
        big = ShowTime(shows);
        fullRead = Seconds([] {
            ReadActivityLogPage(allDetails, std::numeric_limits<int64_t>::max(),
                                std::numeric_limits<int>::max());
        });
    }
    std::printf("activity log window shown with 1000 rows:  %8.2f ms (median of %d)\n", small * 1e3, shows);
    std::printf("activity log window shown with %ld rows: %8.2f ms (median of %d)\n", bigRows, big * 1e3,
                shows);
    std::printf("for scale, reading all %ld rows once:     %8.2f ms\n", bigRows, fullRead * 1e3);
    TAims aims;
    aims.AtMost("ratio " + std::to_string(bigRows) + " rows / 1000 rows", big / small, 2);
    return aims.Verdict();
}
