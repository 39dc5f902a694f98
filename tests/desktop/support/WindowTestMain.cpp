// The window tests run on Qt's offscreen platform, one QApplication for the test process.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The desktop's own settings store stays out of the tests: the appearance has no stated preference.
    qputenv("GSETTINGS_BACKEND", "memory");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
