/*
 * Shows and stores the notes of one backup archive in a fixed-size, borderless dialog. The caller
 * picks the archive with loadForArchive. Each show that is not spontaneous clears the warning and
 * reloads the heading labels and the notes from the database. Done writes the notes to the
 * database, then to the archive's job.metadata when the archive is uncompressed and the file is
 * present, and closes the dialog whatever happened.
 */
#include "desktop/archive/ArchiveCommentsfrm.h"

#include "db/AppDBArchive.h"
#include "desktop/archive/ArchiveHeadingLabels.h"
#include "desktop/widgets/NamedStyles.h"
#include "desktop/widgets/WarningStrip.h"
#include "gui/HandlerGuard.h"
#include "gui/QtText.h"
#include "metadata/JobMetaDataReader.h"
#include "util/FileSystem.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

TfrmVMBackupArchiveComments::TfrmVMBackupArchiveComments(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmVMBackupArchiveComments"));
    setWindowTitle(tr("Backup Info"));
    setFixedSize(524, 320);
    // The style is looked up by the dialog's object name, so setObjectName must come first.
    setStyleSheet(ReadStyleBook(objectName()));

    MachineLbl = AddLabel("MachineLbl", tr("Machine:"), QRect(25, 12, 483, 18));
    BackupDateLbl = AddLabel("BackupDateLbl", tr("Backup Date:"), QRect(25, 30, 300, 18));
    SizeLbl = AddLabel("SizeLbl", tr("Total Size:"), QRect(333, 30, 175, 18));
    SizeLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    CommentsMemo = new QPlainTextEdit(this);
    CommentsMemo->setObjectName(QStringLiteral("CommentsMemo"));
    CommentsMemo->setGeometry(25, 63, 483, 202);

    oArchiveWarningText = new TWarningStrip(this, "oArchiveWarningText", QRect(25, 276, 385, 32),
                                            "oArchiveWarningLbl", QRect(8, 0, 369, 32));

    auto* done = new QPushButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("CloseBtn"));
    done->setGeometry(418, 280, 90, 26);
    connect(done, &QPushButton::clicked, this,
            GuardedSlot("TfrmVMBackupArchiveComments.CloseBtnClick", [this] { CloseBtnClick(); }));
}

QLabel* TfrmVMBackupArchiveComments::AddLabel(const char* sName, const QString& sText, const QRect& place) {
    auto* label = new QLabel(sText, this);
    label->setObjectName(QString::fromLatin1(sName));
    // Plain text, so machine names and other stored data are never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

void TfrmVMBackupArchiveComments::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Once per show: coming back from another application keeps what the user has typed.
    Guarded("TfrmVMBackupArchiveComments.FormShow", [this] {
        HideWarning();
        // An identifier of 0 or less means no archive was chosen; the labels and notes then keep
        // what they last showed.
        if (FArchiveID > 0)
            LoadDataFromDatabase(FArchiveID);
    });
}

void TfrmVMBackupArchiveComments::LoadDataFromDatabase(int ArchiveID) {
    // The notes come in through the callback given to ShowArchiveHeading. The returned record
    // decides the compression warning.
    const TBackupArchiveRecord archive = ShowArchiveHeading(
        ArchiveID, MachineLbl, BackupDateLbl, SizeLbl, [this, ArchiveID](const TArchiveHeading&) {
            CommentsMemo->setPlainText(ToQString(TAppDB::BACommentforArchiveID(ArchiveID)));
        });
    // The warning needs both a nonzero VMID and a compressed archive.
    if (archive.VMID != 0 && archive.bCompressed)
        ShowWarning("Backup is compressed, edits to notes are only saved in the database");
}

void TfrmVMBackupArchiveComments::ShowWarning(const std::string& sMessage) {
    oArchiveWarningText->ShowWarning(sMessage);
}

void TfrmVMBackupArchiveComments::HideWarning() {
    oArchiveWarningText->HideWarning();
}

void TfrmVMBackupArchiveComments::CloseBtnClick() {
    // The dialog closes even when storing the notes fails; the guard reports the failure.
    struct TCloseAtEnd {
        QDialog* dialog;
        ~TCloseAtEnd() { dialog->accept(); }
    } closeAtEnd{this};
    if (FArchiveID > 0)
        SaveNotes();
}

void TfrmVMBackupArchiveComments::SaveNotes() {
    const std::string notes = ToStdString(CommentsMemo->toPlainText());
    // The database is written first, so it holds the notes even when the metadata file is skipped
    // or its update fails.
    TAppDB::updateBackupArchiveComments(FArchiveID, notes);
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(FArchiveID);
    // An ID of -1 stops the metadata update. So does a compressed archive, matching the warning
    // shown on load.
    if (archive.ID == -1 || archive.bCompressed)
        return;
    // For example, a target path of /backups/vm1 gives /backups/vm1/job.metadata; the delimiter is
    // added only when missing.
    const std::string path = IncludeTrailingPathDelimiter(archive.TargetPath) + "job.metadata";
    if (!FileExists(path))
        return;
    TJobMetaData metadata = TJobMetaDataReader::Read(path);
    // The reader's own FileExists flag is checked as well; when it is false, nothing is written.
    if (!metadata.FileExists)
        return;
    // Only the notes change; the other fields are written back as they were read.
    metadata.notes = notes;
    TJobMetaDataReader::updateBackupMetaData(metadata);
}
