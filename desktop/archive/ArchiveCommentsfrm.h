#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class TWarningStrip;

// "Backup Info": the notes of an archive, edited and stored by "Done" in the database and, while the
// archive is not compressed, in its "job.metadata". A borderless window: "Done" is the only way out.
class TfrmVMBackupArchiveComments : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVMBackupArchiveComments(QWidget* parent = nullptr);

    // Remembers the archive; its notes are loaded each time the dialog is shown.
    void loadForArchive(int ArchiveID) { FArchiveID = ArchiveID; }
    void LoadDataFromDatabase(int ArchiveID);
    void ShowWarning(const std::string& sMessage);
    void HideWarning();

protected:
    void showEvent(QShowEvent* event) override;
    // Esc does not close it: the notes are kept by "Done" alone.
    void reject() override {}

private:
    QLabel* AddLabel(const char* sName, const QString& sText, const QRect& place);
    void CloseBtnClick();
    void SaveNotes();

    int FArchiveID = 0;
    QLabel* MachineLbl = nullptr;
    QLabel* BackupDateLbl = nullptr;
    QLabel* SizeLbl = nullptr;
    QPlainTextEdit* CommentsMemo = nullptr;
    TWarningStrip* oArchiveWarningText = nullptr;
};
