/*
 * Loads a picture by file name from the app's resources folder.
 */
#include "desktop/widgets/Pictures.h"

#include "process/ProcessSettings.h"

#include <QString>

QPixmap LoadPicture(const char* sFileName) {
    return QPixmap(QString::fromStdString(sAppResourcesPath) + QString::fromLatin1(sFileName));
}
