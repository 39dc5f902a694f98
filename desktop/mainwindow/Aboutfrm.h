#pragma once

#include <QDialog>

class QTextBrowser;

// The About window: the page "About.html" of the bundle's resources with the program's version, in the
// appearance's colours, and the Attributions and Close buttons. Created for each use, shown modally over
// its owner and freed after it closes. Links of the page open in the browser, https only.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner);

    static constexpr int cWidth = 553;
    static constexpr int cHeight = 401;

private:
    void FormCreate();
    void oAttribBtnClick();
    void oCloseBtnClick();

    QTextBrowser* m_page = nullptr;
};
