/*
 * Builds the archive details dialog in code and fills it from the database. The constructor lays
 * out four heading labels, a two-column file grid and a Close button. showEvent fits the columns
 * on the first show and then reloads; changeEvent reloads again whenever the window becomes
 * active. Reload hides the compressed-size label and, for a positive archive identifier, has
 * LoadGridFromDatabase fill the heading through ShowArchiveHeading and then list the files. The
 * identifier comes from displayForArchive, which must be called before the dialog is shown for
 * anything to load.
 */
#include "desktop/archive/ArchiveDetailsfrm.h"

#include "db/AppDBArchive.h"
#include "desktop/archive/ArchiveHeadingLabels.h"
#include "desktop/widgets/ColumnFit.h"
#include "desktop/widgets/CutTextDelegate.h"
#include "desktop/widgets/NamedStyles.h"
#include "gui/HandlerGuard.h"
#include "gui/QtText.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

TfrmVMBackupArchiveDetails::TfrmVMBackupArchiveDetails(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmVMBackupArchiveDetails"));
    setWindowTitle(tr("Backup Archive Details"));
    resize(640, 480);
    // The style is looked up by the object name, so setObjectName has to run before this call.
    setStyleSheet(ReadStyleBook(objectName()));

    MachineLbl = AddLabel("MachineLbl", tr("Machine:"));
    BackupDateLbl = AddLabel("BackupDateLbl", tr("Backup Date:"));
    SizeLbl = AddLabel("SizeLbl", tr("Total Size:"));
    CompressedSizeLbl = AddLabel("CompressedSizeLbl", tr("Compressed Size:"));

    // Starts with no rows; LoadGridFromDatabase sets the count.
    ArchiveDetailsGrid = new QTableWidget(0, 2, this);
    ArchiveDetailsGrid->setObjectName(QStringLiteral("ArchiveDetailsGrid"));
    ArchiveDetailsGrid->setHorizontalHeaderLabels({tr("Filename"), tr("Size")});
    // A long file name keeps both ends and shows whole as its tool tip.
    ArchiveDetailsGrid->setItemDelegate(new TCutTextDelegate(ArchiveDetailsGrid, Qt::ElideMiddle));
    ArchiveDetailsGrid->horizontalHeader()->setSectionsMovable(true);
    ArchiveDetailsGrid->verticalHeader()->hide();
    // Every row is 21 pixels high, and the user cannot resize rows.
    ArchiveDetailsGrid->verticalHeader()->setDefaultSectionSize(21);
    ArchiveDetailsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ArchiveDetailsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ArchiveDetailsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ArchiveDetailsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ArchiveDetailsGrid->setAlternatingRowColors(true);
    ArchiveDetailsGrid->setMinimumSize(200, 100);

    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    // As the default button it is pressed by Enter, so Enter closes the dialog.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this,
            GuardedSlot("TfrmVMBackupArchiveDetails.CloseBtnClick", [this] { accept(); }));

    // The grid grows with the window; the labels keep their corners.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setVerticalSpacing(6);
    layout->addWidget(MachineLbl, 0, 0, 1, 3);
    layout->addWidget(BackupDateLbl, 1, 0, 1, 3);
    layout->addWidget(ArchiveDetailsGrid, 2, 0, 1, 3);
    layout->addWidget(SizeLbl, 3, 0);
    layout->addWidget(CompressedSizeLbl, 3, 1);
    layout->addWidget(close, 3, 2, Qt::AlignRight);
    layout->setRowStretch(2, 1);
    // Only column 1 takes spare width, so the compressed-size label stretches between the total
    // size and the right-aligned Close button.
    layout->setColumnStretch(1, 1);
}

QLabel* TfrmVMBackupArchiveDetails::AddLabel(const char* sName, const QString& sText) {
    auto* label = new QLabel(sText, this);
    label->setObjectName(QString::fromLatin1(sName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

void TfrmVMBackupArchiveDetails::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Fitting happens on the first show only, because each fit adds extra to the current width.
    if (!m_bFitted) {
        // The columns as designed, or as this platform's fonts need; the last one reaches the grid's edge
        // and the dialog widens when the grid is too narrow for them.
        m_bFitted = true;
        const int extra = FitColumns(ArchiveDetailsGrid, {{476, {}}, {100, {QStringLiteral("1023.9 MB")}}});
        resize(width() + extra, height());
    }
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only a show requested by the program reloads here, and activation covers the rest.
    if (!event->spontaneous())
        Guarded("TfrmVMBackupArchiveDetails.FormShow", [this] { Reload(); });
}

void TfrmVMBackupArchiveDetails::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Reads the archive again each time the dialog becomes the active window, so changes made
    // while the user was elsewhere appear.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded("TfrmVMBackupArchiveDetails.FormActivate", [this] { Reload(); });
}

void TfrmVMBackupArchiveDetails::Reload() {
    // Hidden on each reload. The heading callback shows it again only for a compressed archive, so
    // a reload after the archive stops being compressed leaves it hidden.
    CompressedSizeLbl->hide();
    // An identifier of 0, the default, reads nothing, and the labels keep their designed texts.
    if (FArchiveID > 0)
        LoadGridFromDatabase(FArchiveID);
}

void TfrmVMBackupArchiveDetails::LoadGridFromDatabase(int ArchiveID) {
    const TBackupArchiveRecord archive = ShowArchiveHeading(
        ArchiveID, MachineLbl, BackupDateLbl, SizeLbl, [this](const TArchiveHeading& heading) {
            if (heading.sCompressedSize.empty())
                return;
            CompressedSizeLbl->setText(ToQString(heading.sCompressedSize));
            CompressedSizeLbl->show();
        });
    // VMID 0 means there is no such archive; the grid keeps the rows it had.
    if (archive.VMID == 0)
        return;
    const TBackupArchiveDetailList files = TAppDB::BackupArchiveDetailsList(ArchiveID);
    // An archive with no file rows also leaves the grid as it was.
    if (files.empty())
        return;
    // Going to zero first drops every old item, so no row from the previous load survives into the
    // new list.
    ArchiveDetailsGrid->setRowCount(0);
    ArchiveDetailsGrid->setRowCount(static_cast<int>(files.size()));
    for (int row = 0; row < static_cast<int>(files.size()); ++row) {
        const TBackupArchiveDetailRecord& file = files[static_cast<size_t>(row)];
        ArchiveDetailsGrid->setItem(row, 0, new QTableWidgetItem(ToQString(file.FileName)));
        ArchiveDetailsGrid->setItem(row, 1,
                                    new QTableWidgetItem(ToQString(ArchiveFileSizeText(file.FileSize))));
    }
}
