// The uninstaller's tests drive its window on Qt's offscreen platform, one QApplication for the process.
#include "tests/support/qt/QtStateProbes.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    CheckProcessStateAroundEveryTest(QtStateProbes());
    return RUN_ALL_TESTS();
}
