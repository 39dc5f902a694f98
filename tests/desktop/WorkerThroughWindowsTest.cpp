// End to end: what the e-mail settings window stores, the real worker uses for its notification mail, and
// what the worker records of its backup, the main window and the activity log show.
#include "testbed/SampleMachine.h"
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"

#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "util/DateTime.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <filesystem>
#include <gmock/gmock.h>

namespace fs = std::filesystem;

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

using WorkerThroughWindowsTest = WindowTest;

TEST_F(WorkerThroughWindowsTest, TheWorkerMailsWithTheStoredSettingsAndTheWindowsShowItsBackup) {
    TTempDir temp;
    // The server is set up with the same login and password that are typed into the window below,
    // and its log must show the login accepted.
    TSmtpTestServer server(temp.File("smtp"), {"plain", "", "", "backup", "p4ss word"});
    const TSampleMachine machine = StandardSampleMachine("Web Server");
    const std::string vmx = machine.Write(sandbox.Home() + "/Virtual Machines");
    TAppDB::AddVirtualMachine(machine.uuidBios, vmx, machine.name, false);
    const std::string disk = sandbox.Base() + "/Backup Disk";
    fs::create_directories(disk + "/Tolvane/Archive");
    // The Archive folder below the target is made beforehand, and the target is stored as the
    // default.
    TAppDB::setDefaultTarget(disk);

    Click(frmVMBackupStart, "ShowAllBtn");
    Click(WindowForType(C_frmVMOptions), "EmailSettingsBtn");
    TLongLivedWindow* email = Visible();
    auto type = [&](const char* sName, const char* sText) {
        Find<QLineEdit>(email, sName)->setText(QString::fromUtf8(sText));
    };
    type("SenderAddress", "ops@example.test");
    type("ReceiverAddress", "admin@example.test");
    type("smtpServer", "127.0.0.1");
    type("loginID", "backup");
    type("password", "p4ss word");
    type("onSuccess", "Backup OK");
    Find<QSpinBox>(email, "smtpPort")->setValue(server.Port());
    Find<QComboBox>(email, "Encryption_cf")->setCurrentIndex(0);
    // The success box is set by its checked property, so a mail is sent when the backup succeeds.
    Find<QWidget>(email, "SendSuccess_cb")->setProperty("checked", true);
    // Leaving the window stores the typed settings. The worker runs as a child process with its
    // own exit code and output, so it can use only what was stored.
    Click(email, "ShowAllBtn");

    TAppDB::AddVMJobToQueue(vmx, 0, 0, 0, "", jtOnDemand, Now());
    const TChildResult worker = RunTestWorker(sandbox, ShortLaunch(3));
    ASSERT_EQ(worker.iExitCode, 0) << worker.sOutput;

    EXPECT_THAT(server.Events(), Contains("auth backup accepted"));
    const std::vector<TReceivedMail> mails = server.Messages();
    ASSERT_EQ(mails.size(), 1u) << testing::PrintToString(server.Events());
    // The subject joins the onSuccess text, the machine name and "Finished".
    EXPECT_EQ(mails[0].sSubject, "Backup OK Web Server Finished");

    // Returning to the main window makes it show the worker's backup in the last-backup label.
    Click(WindowForType(C_frmVMOptions), "AddVMsBtn");
    ASSERT_EQ(Visible(), frmVMBackupStart);
    const QString last = Find<QLabel>(frmVMBackupStart, "LastBackupLabel")->text();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Last backup at "))) << last.toStdString();
    EXPECT_TRUE(last.endsWith(QStringLiteral(" was VM Web Server Success"))) << last.toStdString();

    Click(frmVMBackupStart, "ShowAllBtn");
    Click(WindowForType(C_frmVMOptions), "BackupLogBtn");
    QAbstractItemModel* rows = Find<QTableView>(Visible(), "ActivityLogGrid")->model();
    // The activity log holds the two rows the worker wrote, newest first: the finish row, then the
    // start row.
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 1).data().toString(), "Web Server");
    EXPECT_EQ(rows->index(0, 2).data().toString(), "Success Finished Finished");
    EXPECT_EQ(rows->index(1, 2).data().toString(), "Success Start backup");
}

} // namespace
