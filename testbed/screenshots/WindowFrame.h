#pragma once

#include <QImage>

class QWidget;

// The picture of a window with a title bar drawn above it (caption, close and minimise buttons), as a
// person sees it on the desktop; Xvfb has no window manager to draw one.
QImage FramedPicture(QWidget* window, bool bDark);
