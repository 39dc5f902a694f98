/*
 * Applies named styles by setting the lookup property that style-book selectors match, choosing
 * the light or dark name from bDarkMode, and reads style books as text from the resources path.
 */
#include "desktop/widgets/NamedStyles.h"

#include "ini/FileSizeLimits.h"
#include "process/ProcessSettings.h"

#include <QFile>
#include <QStyle>
#include <QVariant>
#include <QWidget>

void SetNamedStyle(QWidget* control, const char* sLight, const char* sDark) {
    control->setProperty(cStyleLookupProperty, QString::fromLatin1(bDarkMode ? sDark : sLight));
    // Style sheets read dynamic properties only when a widget is polished.
    control->style()->unpolish(control);
    control->style()->polish(control);
    control->update();
}

QString NamedStyleOf(const QWidget* control) {
    return control->property(cStyleLookupProperty).toString();
}

QString ReadStyleBook(const QString& sName) {
    QFile file(QString::fromStdString(sAppResourcesPath) + sName + QStringLiteral(".style"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Reads at most cMaxResourceFileBytes, so a larger book is cut off there; a file that cannot
    // be opened yields an empty string.
    return QString::fromUtf8(file.read(cMaxResourceFileBytes));
}
