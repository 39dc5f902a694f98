/*
 * Builds the About dialog as a fixed-size window. The constructor lays out a logo, a rounded panel
 * coloured for the appearance that holds the product name and a text browser, a dividing line, and
 * the Attributions and Close buttons. It then fills the browser through FormCreate. Link clicks
 * are intercepted and passed to OpenExternal. Every handler runs through Guarded or GuardedSlot
 * under its own name.
 */
#include "desktop/mainwindow/Aboutfrm.h"

#include "desktop/mainwindow/AboutPage.h"
#include "desktop/services/ExternalOpener.h"
#include "desktop/widgets/Pictures.h"
#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"
#include "process/ProcessSettings.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Tolvane"));
    // A fixed size keeps the hand-placed geometry below valid, because the window cannot be
    // resized.
    setFixedSize(cWidth, cHeight);

    // bDarkMode is read once, at construction, so the dialog keeps the colours it was built with.
    const TAboutColours colours = AboutColours(bDarkMode);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("oBitmapLogo"));
    logo->setGeometry(20, 20, 72, 72);
    logo->setPixmap(LoadPicture("Logo.png"));
    logo->setScaledContents(true);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Rectangle1"));
    panel->setGeometry(108, 16, 429, 321);
    // The panel at 90 % opacity: its fill and border let 10 % of the window through.
    const QColor fill(QString::fromLatin1(colours.sPanelFill));
    const QColor border(QString::fromLatin1(colours.sPanelBorder));
    // Each hex colour is split into red, green and blue; the dark border "#A9A9A9" becomes
    // rgba(169, 169, 169, 230).
    panel->setStyleSheet(QStringLiteral("QFrame#Rectangle1 { background-color: rgba(%1, %2, %3, 230); "
                                        "border: 2px solid rgba(%4, %5, %6, 230); border-radius: 9px; }")
                             .arg(fill.red())
                             .arg(fill.green())
                             .arg(fill.blue())
                             .arg(border.red())
                             .arg(border.green())
                             .arg(border.blue()));

    auto* name = new QLabel(QStringLiteral("Tolvane"), panel);
    name->setObjectName(QStringLiteral("Text1"));
    name->setGeometry(16, 10, 397, 38);
    name->setStyleSheet(QStringLiteral("QLabel { font-size: 24pt; font-weight: bold; color: %1; }")
                            .arg(QString::fromLatin1(colours.sProductName)));

    // The browser is a child of the panel, so its geometry is measured from the panel's corner,
    // not the window's.
    m_page = new QTextBrowser(panel);
    m_page->setObjectName(QStringLiteral("oHtmlAbout"));
    m_page->setGeometry(12, 54, 405, 255);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; border: none; }"));
    // With its own link opening off, the browser never replaces the page; every clicked link is
    // handed on through anchorClicked instead.
    m_page->setOpenLinks(false);
    connect(m_page, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
        Guarded("TfrmAbout.oHtmlAboutLinkClick", [&] { OpenExternal(ToStdString(link.toString())); });
    });

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("BottomLine"));
    line->setGeometry(16, 349, 521, 1);
    line->setStyleSheet(
        QStringLiteral("QFrame#BottomLine { background-color: palette(mid); border: none; }"));

    auto* attributions = new QPushButton(QStringLiteral("Attributions"), this);
    attributions->setObjectName(QStringLiteral("oAttribBtn"));
    attributions->setGeometry(16, 361, 112, 28);
    connect(attributions, &QPushButton::clicked, this,
            GuardedSlot("TfrmAbout.oAttribBtnClick", [this] { oAttribBtnClick(); }));

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("oCloseBtn"));
    close->setGeometry(425, 361, 112, 28);
    // As the default button, Close is pressed by the Enter key.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this,
            GuardedSlot("TfrmAbout.oCloseBtnClick", [this] { oCloseBtnClick(); }));

    // FormCreate must come last, because it writes into m_page, which exists only from this point.
    Guarded("TfrmAbout.FormCreate", [this] { FormCreate(); });
}

void TfrmAbout::FormCreate() {
    m_page->setHtml(ToQString(AboutPageHtml(sAppResourcesPath, sAppVersion, bDarkMode)));
}

void TfrmAbout::oAttribBtnClick() {
    TMessageDialogs::Information(AboutAttributions());
}

void TfrmAbout::oCloseBtnClick() {
    // accept() ends the modal exec() that showed the dialog.
    accept();
}
