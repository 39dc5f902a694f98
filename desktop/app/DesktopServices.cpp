/*
 * Installs the process-wide desktop services: message dialogs as the notifier, the Qt program end,
 * and a dark-appearance fallback judged from the application palette.
 */
#include "app/DesktopServices.h"

#include "gui/MessageDialogs.h"
#include "gui/ProgramEnd.h"
#include "platform/DarkAppearance.h"

#include <QApplication>
#include <QPalette>

void InstallDesktopServices() {
    TMessageDialogs::InstallAsNotifier();
    InstallQtProgramEnd();
    SetDarkAppearanceFallback([] {
        const QColor window = QApplication::palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, so a window colour of lightness 40 counts as dark.
        return window.lightness() < 128;
    });
}
