/*
 * Builds the tool bar every navigable window shares and wires its three buttons to the virtual
 * handlers under the handler guard. The opacity effect and the two arrow buttons are kept as
 * members so that ApplyAppearance can switch the tool bar between light and dark on each show.
 * Back and Forward rely on the focus tree's history and hide this window only when another window
 * took its place.
 */
#include "desktop/base/NavigableWindow.h"

#include "desktop/widgets/Pictures.h"
#include "process/ProcessSettings.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// The tip doubles as the accessible name so screen readers announce the arrow; auto-raise draws
// the button flat until it is hovered.
QToolButton* NavigationButton(QWidget* parent, const char* sName, const QString& sTip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(sName));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(sTip);
    button->setAccessibleName(sTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TNavigableWindow::TNavigableWindow(TfrmType type, const char* sObjectName, const QString& sCaption)
    : TLongLivedWindow(type, sObjectName, sCaption) {
    BuildToolBar();
}

void TNavigableWindow::BuildToolBar() {
    auto* toolBar = new QFrame(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setGeometry(0, 0, cClientWidth, cToolBarHeight);

    auto* background = new QLabel(toolBar);
    background->setObjectName(QStringLiteral("ToolbarBackgroundImg"));
    background->setGeometry(toolBar->rect());
    background->setPixmap(LoadPicture("ToolbarBackground.png"));
    background->setScaledContents(true);
    // The effect is parented to the label, so it is deleted with it; ToolbarOpacity reads its
    // value back.
    m_backgroundOpacity = new QGraphicsOpacityEffect(background);
    m_backgroundOpacity->setOpacity(1.0);
    background->setGraphicsEffect(m_backgroundOpacity);

    auto* nav = new QFrame(toolBar);
    nav->setObjectName(QStringLiteral("NavBtn"));
    // NavBtn's 57 pixels hold two 28-pixel buttons and the 1-pixel line between them at x 28.
    nav->setGeometry(12, 8, 57, 24);
    m_back = NavigationButton(nav, "BackImg", tr("Back"));
    m_back->setGeometry(0, 0, 28, 24);
    auto* line = new QFrame(nav);
    line->setObjectName(QStringLiteral("NavLine"));
    line->setGeometry(28, 4, 1, 16);
    m_forward = NavigationButton(nav, "FwdImg", tr("Forward"));
    m_forward->setGeometry(29, 0, 28, 24);

    auto* showAll = new QPushButton(tr("Show All"), toolBar);
    showAll->setObjectName(QStringLiteral("ShowAllBtn"));
    showAll->setGeometry(80, 8, 80, 24);
    showAll->setCursor(Qt::PointingHandCursor);

    OnClick(m_back, "BackImgClick", [this] { BackImgClick(); });
    OnClick(m_forward, "FwdImgClick", [this] { FwdImgClick(); });
    OnClick(showAll, "ShowAllBtnClick", [this] { ShowAllBtnClick(); });
}

double TNavigableWindow::ToolbarOpacity() const {
    return m_backgroundOpacity->opacity();
}

void TNavigableWindow::ApplyAppearance() {
    // bDarkMode is read at each show, so a change of appearance takes effect the next time the
    // window shows.
    m_backgroundOpacity->setOpacity(bDarkMode ? 0.1 : 1.0);
    m_back->setIcon(LoadPicture(bDarkMode ? "NavBackDark.png" : "NavBack.png"));
    m_forward->setIcon(LoadPicture(bDarkMode ? "NavForwardDark.png" : "NavForward.png"));
}

void TNavigableWindow::BackImgClick() {
    // A Back whose action shows this very window leaves it shown: one window stays visible.
    if (GotoLastForm() && FormShownByLastGo() != FormType())
        hide();
}

void TNavigableWindow::FwdImgClick() {
    if (GotoNextForm() && FormShownByLastGo() != FormType())
        hide();
}

void TNavigableWindow::ShowAllBtnClick() {
    // Goes through MoveTo, so the Options window takes this window's place and going back returns
    // here.
    MoveTo(C_frmVMOptions);
}
