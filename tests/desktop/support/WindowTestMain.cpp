// The window tests run on Qt's offscreen platform, one QApplication for the test process.
#include "tests/support/TestSupport.h"
#include "tests/support/qt/QtStateProbes.h"

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The desktop's own settings store stays out of the tests: the appearance has no stated preference.
    qputenv("GSETTINGS_BACKEND", "memory");
    // Qt's file choosers keep what they last showed in the user's settings: here in a folder of the test
    // program's own, never in a sandbox's home that its test has removed, nor in the real one.
    const TTempDir qtSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(qtSettings.Path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    CheckProcessStateAroundEveryTest(QtStateProbes());
    return RUN_ALL_TESTS();
}
