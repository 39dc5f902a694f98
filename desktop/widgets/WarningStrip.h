#pragma once

#include <QFrame>
#include <string>

class QLabel;

// The cornsilk strip in which a window or dialog tells a warning: a frame holding one plain-text label
// that wraps its words. Its window's style book draws it by the names it is given. Hidden as made.
class TWarningStrip : public QFrame {
public:
    // The frame sFrameName at place and, inside it, the label sLabelName at textPlace with sText.
    TWarningStrip(QWidget* parent, const char* sFrameName, const QRect& place, const char* sLabelName,
                  const QRect& textPlace, const QString& sText = QString());

    // Shows the strip with sMessage.
    void ShowWarning(const std::string& sMessage);
    // Empties the text and hides the strip.
    void HideWarning();

private:
    QLabel* m_label = nullptr;
};
