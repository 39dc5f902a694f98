#pragma once

#include "desktop/navigation/FocusTree.h"
#include "desktop/widgets/ColumnFit.h"

#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QPushButton;
class QTableView;

// The base of the long-lived windows: a fixed client area of 640 by 501 with only the close and minimise
// buttons of the title bar (wider where this platform's fonts need more room for a grid's columns), the move
// from one window to another, and a close by the title bar that is refused and ends the program. Its style
// sheet is the shared style book "Windows.style" followed by the window's own, named after its object name
// ("frmVMOptions.style").
class TLongLivedWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int cClientWidth = 640;
    static constexpr int cClientHeight = 501;

    TLongLivedWindow(TfrmType type, const char* sObjectName, const QString& sCaption);

    // How a window finds the window of a type without knowing the windows: whoever creates them installs
    // the lookup. Without one no window is found.
    using TWindowLookup = TLongLivedWindow* (*)(TfrmType type);
    static void SetWindowLookup(TWindowLookup lookup);

    TfrmType FormType() const { return m_type; }

    // The move from this window to target: the history entry whose action shows this window again at its
    // place, target takes this window's left and top and is shown, this window hides.
    void MoveTo(TLongLivedWindow* target);
    // The same to the window of a type, found through the installed lookup.
    void MoveTo(TfrmType target);
    // Shows the window in front, at the place it has.
    void ShowWindow();
    // Shows the window in the middle of its screen.
    void ShowCentred();

protected:
    // The handlers of every show and hide (not those of minimising) and of a close by the title bar (after
    // the close was refused: ends the program). Each runs under the handler guard.
    virtual void FormShow() {}
    virtual void FormHide() {}
    virtual void FormCloseQuery();
    // Runs before FormShow on every show; the tool bar's appearance.
    virtual void ApplyAppearance() {}

    // "TfrmVMOptions.HelpBtnClick" for error reports: the class name and the handler's.
    std::string HandlerName(const char* sHandler) const;
    // Runs handler under the guard on every click of button.
    void OnClick(QAbstractButton* button, const char* sHandler, std::function<void()> handler);
    // The round "?" button HelpBtn at place, named "Help" for screen readers, whose click runs handler
    // under the guard as HelpBtnClick.
    QPushButton* AddHelpButton(const QRect& place, std::function<void()> handler);
    // Fits the columns of grid to this platform's fonts at the window's first show (see FitColumns). When
    // the columns of a grid need more room than it has, the window widens by what the grid lacks most:
    // the grid and every control reaching the right margin grow, the controls on the right move along.
    void FitColumnsToFonts(QTableView* grid, std::vector<TColumnFit> columns);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FitToFonts();

    TfrmType m_type;
    std::vector<std::pair<QTableView*, std::vector<TColumnFit>>> m_gridFits;
    bool m_bFitted = false;
};
