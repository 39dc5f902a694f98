/*
 * A frame with one word-wrapping plain-text label; ShowWarning sets the text and shows the strip,
 * and HideWarning empties the label and hides it.
 */
#include "desktop/widgets/WarningStrip.h"

#include "gui/QtText.h"

#include <QLabel>

TWarningStrip::TWarningStrip(QWidget* parent, const char* sFrameName, const QRect& place,
                             const char* sLabelName, const QRect& textPlace, const QString& sText)
    : QFrame(parent) {
    setObjectName(QString::fromLatin1(sFrameName));
    setGeometry(place);
    m_label = new QLabel(sText, this);
    m_label->setObjectName(QString::fromLatin1(sLabelName));
    // Plain text keeps the message from being read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setGeometry(textPlace);
    hide();
}

void TWarningStrip::ShowWarning(const std::string& sMessage) {
    m_label->setText(ToQString(sMessage));
    show();
}

void TWarningStrip::HideWarning() {
    m_label->clear();
    hide();
}
