#include "desktop/widgets/ApplicationStyle.h"

#include "ini/FileSizeLimits.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QProxyStyle>
#include <QStyleOptionButton>

namespace {

// Fusion outlines check boxes and radio buttons (those of lists too) in a darker shade of the window
// colour, which the dark palette makes as dark as the boxes' own fill: the outline is taken from a lighter
// colour, so an unticked box shows in every window and dialog, and from a dimmer one for a disabled box,
// which must not look usable.
class TDarkIndicatorStyle : public QProxyStyle {
public:
    TDarkIndicatorStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton)) {
            QStyleOptionButton outlined(*button);
            const bool enabled = button->state & State_Enabled;
            outlined.palette.setColor(QPalette::Window,
                                      enabled ? QColor(0xc0, 0xc3, 0xc8) : QColor(0x70, 0x73, 0x78));
            QProxyStyle::drawPrimitive(element, &outlined, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

QPalette DarkPalette() {
    const QColor window(0x2b, 0x2d, 0x31);
    const QColor base(0x1f, 0x21, 0x24);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor highlight(0x3d, 0x6f, 0xb6);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3d, 0x42));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Link, QColor(0xc5, 0x9d, 0x5f));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, disabledText);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // A disabled field or box is filled like the window around it, not like one that takes input.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    return p;
}

void SetDefaultApplicationStyle() {
    if (!bDarkMode)
        return;
    const std::string path = sAppResourcesPath + "Jet.style";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        WriteAppLogLine("Theme file " + path + " was not found.");
        bDarkMode = false;
        return;
    }
    QApplication::setStyle(new TDarkIndicatorStyle);
    QApplication::setPalette(DarkPalette());
    qApp->setStyleSheet(QString::fromUtf8(file.read(cMaxResourceFileBytes)));
}
