/*
 * Installs the desktop's platform hooks at start: message dialogs, a close step that disconnects
 * the database, the Qt program end, and a dark-appearance fallback.
 */
#include "desktop/services/DesktopServices.h"

#include "db/AppDB.h"
#include "gui/MessageDialogs.h"
#include "gui/ProgramEnd.h"
#include "platform/DarkAppearance.h"
#include "platform/EndOfProgram.h"

#include <QApplication>
#include <QPalette>

void InstallDesktopServices() {
    TMessageDialogs::InstallAsNotifier();
    AddCloseStep(TAppDB::disconnectSQLDatabase);
    InstallQtProgramEnd();
    SetDarkAppearanceFallback([] {
        const QColor window = QApplication::palette().color(QPalette::Window);
        // A window colour with lightness below 128 of 255 counts as dark.
        return window.lightness() < 128;
    });
}
