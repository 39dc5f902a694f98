#pragma once

#include <QCoreApplication>
#include <QTimer>

// A program end in a test tells the application to quit; until it has, every event loop opened later (a
// dialog, a menu, a chooser) ends the moment it starts. The quit is taken as the application's own loop
// takes it, so the next test opens its dialogs as a freshly started program does.
inline void LetEventLoopsRunAgain() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
