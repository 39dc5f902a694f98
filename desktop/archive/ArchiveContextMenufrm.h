#pragma once

#include "desktop/archive/MenuPointerWatch.h"

#include <QDialog>
#include <QTimer>

class QFrame;
class QListWidget;
class QListWidgetItem;

// The archive grid's pop-up menu: a borderless window that opens at the pointer, follows it with its
// highlight, and closes on a click, Enter or Esc, or by itself when the pointer has left it for about
// 0.9 s. SelectedItem gives the chosen item's value; -1 when the menu was dismissed.
class TfrmVMBackupArchiveContextMenu : public QDialog {
    Q_OBJECT
public:
    enum TMenuItem {
        miAddNotes = 0,
        miGetInfo = 1,
        miShowInFinder = 2,
        miCompress = 3,
        miRestore = 5,
        miDelete = 7,
    };
    static constexpr int cClosePanelMs = 100;
    static constexpr int cChoiceShownMs = 250;

    explicit TfrmVMBackupArchiveContextMenu(QWidget* parent = nullptr);

    void IsCompressed(bool bIsCompressed) { FIsCompressed = bIsCompressed; }
    int SelectedItem() const { return FSelectedItem; }
    // One tick of the pointer watch (the window's timer calls it every 100 ms).
    void ClosePanelTimerTick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    QListWidgetItem* AddItem(const char* sName, const QString& sText);
    void AddSeparator(int iHeight);
    void ItemPressed(QListWidgetItem* item);
    void SelectAndClose();
    // The items' texts in this platform's font may need more than the designed width.
    void FitWidth();

    QListWidget* ListBox1 = nullptr;
    QFrame* ListBoxHeader1 = nullptr;
    QListWidgetItem* m_compressItem = nullptr;
    QTimer ClosePanelTimer;
    TMenuPointerWatch m_pointerWatch;
    int FSelectedItem = -1;
    bool FIsCompressed = false;
    bool m_closing = false;
};
