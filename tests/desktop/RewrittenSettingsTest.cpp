#include "tests/desktop/support/WindowTest.h"
#include "tests/support/TestSupport.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "jobs/VMBackupJobsReader.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/StringUtil.h"

#include <filesystem>
#include <functional>

namespace {

// A settings file whose section stands twice (edited by hand, or two files joined), and what rewrites it.
struct TRewrite {
    const char* label;
    std::string path;
    std::string text;              // written before the desktop starts
    std::function<void()> rewrite; // none: the start-up rewrites the file
    std::string section;           // the section's line, which the rewrite writes once
    std::vector<std::string> kept; // parts of the rewritten file, each as it stands in it
};

size_t Occurrences(const std::string& sText, const std::string& sPart) {
    size_t count = 0;
    for (size_t at = sText.find(sPart); at != std::string::npos; at = sText.find(sPart, at + 1))
        ++count;
    return count;
}

class RewrittenSettingsTest : public WindowTest {
protected:
    // The test writes the files before it starts the program itself.
    void SetUp() override { Prepare(); }
};

// Every program's rewrite of a settings file keeps the lines of a section that stands twice: the desktop's
// start-up rewrite of its environment file, the options window leaving the main window, and the routines
// that add a schedule and attach one to a machine's job. The section is written once, under the first
// one's name, with every line in file order.
TEST_F(RewrittenSettingsTest, EveryRewriteKeepsTheLinesOfARepeatedSection) {
    const std::string folder = sandbox.UserAppSupportPath();
    const TRewrite cases[] = {
        {"tolvane.ini at start-up",
         sandbox.EnvironmentFilePath(),
         "[base]\nhomePath=/old/home\nbyHand=kept\n[vmware]\nfusion.vmrun=\n[BASE]\nalsoByHand=kept too\n",
         nullptr,
         "[base]",
         {"[base]\nhomePath=" + sandbox.Home() +
          "\nbyHand=kept\nalsoByHand=kept too\ntolvane.BundleURLPath="}},
        {"generalSettings.ini through the options window",
         folder + "generalSettings.ini",
         "[General]\nconfig.version=1.0\nBackup.Enabled=true\n[general]\nmine=kept\n",
         [this] { Click(frmVMBackupStart, "ShowAllBtn"); },
         "[General]",
         {"[General]\nconfig.version=1.0\nbackup.Enabled=true\nmine=kept\n\n"}},
        {"jobs.ini attaching a schedule",
         folder + "jobs.ini",
         "[jobs]\njob1=/vms/A.vmx\n[job1]\nschedule3=on\n[jobs]\njob2=/vms/B.vmx\n[job2]\nschedule4=on\n",
         [] { TVMBackupJobsReader::addScheduletoVM("/vms/B.vmx", "schedule5"); },
         "[jobs]",
         {"[jobs]\njob1=/vms/A.vmx\njob2=/vms/B.vmx\n\n", "\n[job2]\nschedule4=on\nschedule5=on\n\n"}},
        {"schedules.ini adding a schedule",
         folder + "schedules.ini",
         "[schedules]\nschedule3=Daily\n[schedule3]\nType=Date\n[Schedules]\nschedule4=Weekly\n[schedule4]\n"
         "Type=Date\n",
         [] { EXPECT_EQ(TVMBackupSchedulesReader::addtoSchedulesList("Monthly"), "schedule5"); },
         "[schedules]",
         {"[schedules]\nschedule3=Daily\nschedule4=Weekly\nschedule5=Monthly\n\n",
          "\n[schedule4]\nType=Date\n\n"}},
    };
    std::filesystem::create_directories(folder);
    for (const TRewrite& c : cases)
        WriteFileText(c.path, c.text);
    Start();
    for (const TRewrite& c : cases) {
        if (c.rewrite)
            c.rewrite();
        const std::string written = ReadFileText(c.path);
        EXPECT_EQ(Occurrences(LowerCase(written), LowerCase(c.section)), 1u) << c.label << "\n" << written;
        for (const std::string& part : c.kept)
            EXPECT_NE(written.find(part), std::string::npos) << c.label << "\n" << written;
    }
}

} // namespace
