/*
 * Fills the heading labels shared by the archive dialogs, using the archive row and its machine
 * row.
 */
#include "desktop/archive/ArchiveHeadingLabels.h"

#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "gui/QtText.h"

#include <QLabel>

TBackupArchiveRecord ShowArchiveHeading(int ArchiveID, QLabel* machine, QLabel* backupDate, QLabel* size,
                                        const std::function<void(const TArchiveHeading&)>& more) {
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(ArchiveID);
    // VMID 0 means there is no archive with this identifier; the labels are left as they are.
    if (archive.VMID == 0)
        return archive;
    // A machine that is no longer recorded shows an empty name.
    const TVMRecord vm = TAppDB::VMRecordforID(archive.VMID);
    if (vm.VMID != 0) {
        const TArchiveHeading heading = ArchiveHeading(archive, vm);
        machine->setText(ToQString(heading.sMachine));
        backupDate->setText(ToQString(heading.sBackupDate));
        size->setText(ToQString(heading.sTotalSize));
        // more runs only when both rows exist, so a caller can fill its own labels from the same
        // heading.
        more(heading);
    }
    return archive;
}
