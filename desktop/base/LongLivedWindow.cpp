/*
 * Builds each long-lived window as a fixed-size, styled top-level widget and routes its show, hide
 * and close events to the virtual handlers. Each handler runs under the handler guard, named by
 * the class and handler. MoveTo records a history entry and then shows the target at this window's
 * position. MoveTo by type needs a lookup installed beforehand through SetWindowLookup. Grids
 * registered with FitColumnsToFonts are measured once, at the first show the program makes, before
 * ApplyAppearance and FormShow run.
 */
#include "desktop/base/LongLivedWindow.h"

#include "desktop/widgets/NamedStyles.h"
#include "desktop/widgets/WidenFixedLayout.h"
#include "gui/HandlerGuard.h"
#include "gui/WindowPlacement.h"
#include "platform/EndOfProgram.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <algorithm>
#include <stdexcept>

namespace {

// A function-local static, so the lookup starts null and exists before any window is built; until
// SetWindowLookup runs, every MoveTo by type throws.
TLongLivedWindow::TWindowLookup& WindowLookup() {
    static TLongLivedWindow::TWindowLookup lookup = nullptr;
    return lookup;
}

} // namespace

void TLongLivedWindow::SetWindowLookup(TWindowLookup lookup) {
    WindowLookup() = lookup;
}

TLongLivedWindow::TLongLivedWindow(TfrmType type, const char* sObjectName, const QString& sCaption)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_type(type) {
    setObjectName(QString::fromLatin1(sObjectName));
    setWindowTitle(sCaption);
    setFixedSize(cClientWidth, cClientHeight);
    // The shared book comes first and the window's own rules follow it in the same sheet; the own
    // book is found by the object name set just above.
    setStyleSheet(ReadStyleBook(QStringLiteral("Windows")) + QLatin1Char('\n') + ReadStyleBook(objectName()));
}

void TLongLivedWindow::MoveTo(TLongLivedWindow* target) {
    // The history entry is added before the move, and its action captures this window so that
    // going back shows it again.
    AddToFocusTree(m_type, target->FormType(), [this] { ShowWindow(); });
    // The target takes this window's top-left before it shows, and this window hides last, so the
    // two swap in place.
    target->move(pos());
    target->ShowWindow();
    hide();
}

void TLongLivedWindow::MoveTo(TfrmType target) {
    // A missing lookup and a lookup that finds nothing both end in the logic_error below.
    TLongLivedWindow* window = WindowLookup() ? WindowLookup()(target) : nullptr;
    if (!window)
        throw std::logic_error("No window of type " + std::to_string(target) + " to move to.");
    MoveTo(window);
}

void TLongLivedWindow::ShowWindow() {
    show();
    raise();
    activateWindow();
}

void TLongLivedWindow::ShowCentred() {
    ::ShowCentred(this);
}

std::string TLongLivedWindow::HandlerName(const char* sHandler) const {
    return std::string(metaObject()->className()) + "." + sHandler;
}

void TLongLivedWindow::OnClick(QAbstractButton* button, const char* sHandler, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this, GuardedSlot(HandlerName(sHandler), std::move(handler)));
}

QPushButton* TLongLivedWindow::AddHelpButton(const QRect& place, std::function<void()> handler) {
    auto* help = new QPushButton(QStringLiteral("?"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    help->setGeometry(place);
    help->setToolTip(tr("Help"));
    help->setAccessibleName(tr("Help"));
    help->setCursor(Qt::PointingHandCursor);
    OnClick(help, "HelpBtnClick", std::move(handler));
    return help;
}

void TLongLivedWindow::FitColumnsToFonts(QTableView* grid, std::vector<TColumnFit> columns) {
    m_gridFits.emplace_back(grid, std::move(columns));
}

void TLongLivedWindow::FitToFonts() {
    if (m_bFitted)
        return;
    // Set before measuring, so later shows skip the fit even if it throws; the widening is the
    // largest shortfall of all grids, e.g. grids lacking 12 and 30 pixels widen the window by 30.
    m_bFitted = true;
    int extra = 0;
    for (auto& [grid, columns] : m_gridFits)
        extra = std::max(extra, FitColumns(grid, columns));
    WidenFixedLayout(this, extra);
}

void TLongLivedWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring from minimised; only shows
    // made by the program run the handlers.
    if (event->spontaneous())
        return;
    Guarded(HandlerName("FormShow"), [this] {
        // At the first show the style sheets have reached every control, so the fonts measure as drawn.
        FitToFonts();
        ApplyAppearance();
        FormShow();
    });
}

void TLongLivedWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    Guarded(HandlerName("FormHide"), [this] { FormHide(); });
}

void TLongLivedWindow::closeEvent(QCloseEvent* event) {
    // The close is always refused, so the window stays; FormCloseQuery decides what follows, by
    // default ending the program.
    event->ignore();
    Guarded(HandlerName("FormCloseQuery"), [this] { FormCloseQuery(); });
}

void TLongLivedWindow::FormCloseQuery() {
    StopApplication();
}
