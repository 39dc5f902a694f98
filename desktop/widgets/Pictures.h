#pragma once

#include <QPixmap>

// A picture file of the bundle's resources (a null pixmap when it is missing).
QPixmap LoadPicture(const char* sFileName);
