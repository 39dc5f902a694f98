/*
 * Shows and activates window, then centres its frame on its screen's available area; without a
 * screen it stays put.
 */
#include "gui/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

void ShowCentred(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    if (const QScreen* where = window->screen())
        window->move(window->pos() + where->availableGeometry().center() - window->frameGeometry().center());
}
