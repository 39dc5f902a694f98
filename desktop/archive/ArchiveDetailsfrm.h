#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;

// "Backup Archive Details": an archive's machine, start time and sizes with the list of its files.
class TfrmVMBackupArchiveDetails : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVMBackupArchiveDetails(QWidget* parent = nullptr);

    // Remembers the archive; its contents are loaded when the dialog is shown and each time it becomes
    // active again.
    void displayForArchive(int ArchiveID) { FArchiveID = ArchiveID; }
    void LoadGridFromDatabase(int ArchiveID);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* AddLabel(const char* sName, const QString& sText);
    void Reload();

    int FArchiveID = 0;
    bool m_bFitted = false;
    QLabel* MachineLbl = nullptr;
    QLabel* BackupDateLbl = nullptr;
    QLabel* SizeLbl = nullptr;
    QLabel* CompressedSizeLbl = nullptr;
    QTableWidget* ArchiveDetailsGrid = nullptr;
};
