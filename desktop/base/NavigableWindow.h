#pragma once

#include "desktop/base/LongLivedWindow.h"

class QFrame;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QToolButton;

// A long-lived window with the tool bar at the top: ToolBar1 (640 by 40) with its background picture
// ToolbarBackgroundImg, the navigation button NavBtn holding BackImg and FwdImg split by the thin line
// NavLine, and ShowAllBtn "Show All". Back and Forward walk the history and hide this window when another
// one took its place; "Show All" moves to the Options window. In the dark appearance the background
// picture is shown at opacity 0.1 and the arrows are light. The window's own controls go below the tool bar
// (top 40 and lower).
class TNavigableWindow : public TLongLivedWindow {
    Q_OBJECT
public:
    static constexpr int cToolBarHeight = 40;

    TNavigableWindow(TfrmType type, const char* sObjectName, const QString& sCaption);

    double ToolbarOpacity() const;

protected:
    // The handlers of the tool bar; a window that runs a timer stops it and then calls these.
    virtual void BackImgClick();
    virtual void FwdImgClick();
    virtual void ShowAllBtnClick();
    void ApplyAppearance() override;

private:
    void BuildToolBar();
    QGraphicsOpacityEffect* m_backgroundOpacity = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
};
