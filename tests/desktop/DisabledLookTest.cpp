// In both appearances a disabled control looks disabled (its text is dimmed against the enabled one) and
// the arrows of number boxes and time fields show: the controls the windows disable, and one of each kind
// placed in a long-lived window so that its style books apply.
#include "testbed/FakeVolumeTools.h"
#include "tests/desktop/support/WindowTest.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/archive/RestoreRunningfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "process/ProcessSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

class DisabledLookTest : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        startOptions.bDarkAppearance = GetParam();
        WindowTest::SetUp();
    }
    void Open(const char* sOptionsButton) {
        Click(Visible(), "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), sOptionsButton);
        QApplication::processEvents();
    }
    // The control that draws the text: the field inside a number box or a time field, else the control.
    static const QWidget* TextOf(const QWidget* control) {
        if (const auto* field = control->findChild<QLineEdit*>())
            return field;
        return control;
    }
    // The lightness of the text as drawn in a field: the pixel of its left part farthest from the fill.
    static int DrawnText(QWidget* control) {
        const QImage picture = control->grab().toImage();
        std::vector<int> lightness;
        for (int x = 4; x < picture.width() - 20; ++x)
            for (int y = 4; y < picture.height() - 4; ++y)
                lightness.push_back(QColor(picture.pixel(x, y)).lightness());
        std::vector<int> sorted = lightness;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const int fill = sorted[sorted.size() / 2];
        return *std::max_element(lightness.begin(), lightness.end(),
                                 [fill](int a, int b) { return std::abs(a - fill) < std::abs(b - fill); });
    }
    static void ExpectLooksDisabled(QWidget* control) {
        SCOPED_TRACE(Name(control) + " (" + control->metaObject()->className() + ")");
        ASSERT_FALSE(control->isEnabled());
        const QWidget* text = TextOf(control);
        const QPalette colours = text->palette();
        const QColor enabled = colours.color(QPalette::Active, text->foregroundRole());
        const QColor disabled = colours.color(QPalette::Disabled, text->foregroundRole());
        EXPECT_GE(std::abs(enabled.lightness() - disabled.lightness()), 50)
            << enabled.name().toStdString() << " " << disabled.name().toStdString();
        // A number box or a time field is drawn in its own way: its text as drawn must be dimmed too.
        if (qobject_cast<QAbstractSpinBox*>(control)) {
            const int drawnDisabled = DrawnText(control);
            control->setEnabled(true);
            const int drawnEnabled = DrawnText(control);
            control->setEnabled(false);
            EXPECT_GE(std::abs(drawnEnabled - drawnDisabled), 40) << drawnEnabled << " " << drawnDisabled;
        }
    }
    // The arrows of a number box or a time field stand out from their buttons at its right end the way
    // its text stands out from its field: some pixels there are clearly lighter than the buttons' fill
    // where the text is light, clearly darker where it is dark (a disabled one's less, but still seen).
    static void ExpectArrowsShow(QWidget* control) {
        SCOPED_TRACE(Name(control) + " " + (control->isEnabled() ? "enabled" : "disabled"));
        const QImage picture = control->grab().toImage();
        const int width = picture.width();
        std::vector<int> lightness;
        for (int x = width - 14; x < width - 4; ++x)
            for (int y = 3; y < picture.height() - 3; ++y)
                lightness.push_back(QColor(picture.pixel(x, y)).lightness());
        std::vector<int> sorted = lightness;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const int fill = sorted[sorted.size() / 2];
        const QWidget* text = TextOf(control);
        const QPalette::ColorGroup group = control->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const int towards = text->palette().color(group, text->foregroundRole()).lightness() > fill ? 1 : -1;
        const int contrast = control->isEnabled() ? 60 : 25;
        const auto arrow = std::count_if(lightness.begin(), lightness.end(),
                                         [&](int value) { return towards * (value - fill) >= contrast; });
        EXPECT_GE(arrow, 6) << "fill " << fill << ", towards " << towards;
    }
};

TEST_P(DisabledLookTest, DefaultTargetWithNoDiskAndTheRunningStateOfAFirstReleaseLookDisabled) {
    InstallFakeVolumeTools(sandbox.Base() + "/tools", "/dev/sda1 on / type ext4 (rw,relatime)\n",
                           FakeDfOutput({{"/dev/sda1", 479151816, 123456789, 331234567, "/"}}));
    Open("BackupTargetsBtn");
    ExpectLooksDisabled(Find(Visible(), "DefaultTargetCb"));

    TfrmRestoreRunning dialog;
    dialog.supported(false);
    dialog.show();
    QApplication::processEvents();
    ExpectLooksDisabled(Find(&dialog, "RunningRadio"));
}

TEST_P(DisabledLookTest, TheScheduleEditorWithoutSchedulesLooksDisabledAndItsArrowsShowOnceItHasOne) {
    // A schedules file without schedules: the editor has nothing to edit and disables its controls.
    std::ofstream(sUserAppSupportPath + "schedules.ini") << "";
    Open("SchedulesBtn");
    for (const char* name : {"TimeEdit1", "oQuotaSpinBox", "CheckBox4"})
        ExpectLooksDisabled(Find(Visible(), name));
    ExpectArrowsShow(Find(Visible(), "TimeEdit1"));
    ExpectArrowsShow(Find(Visible(), "oQuotaSpinBox"));

    Click(Visible(), "AddScheduleButton");
    ASSERT_TRUE(Find(Visible(), "TimeEdit1")->isEnabled());
    ExpectArrowsShow(Find(Visible(), "TimeEdit1"));
    ExpectArrowsShow(Find(Visible(), "oQuotaSpinBox"));
}

TEST_P(DisabledLookTest, ThePortsArrowsShow) {
    Open("EmailSettingsBtn");
    Find<QTabWidget>(Visible(), "Settings_TD")->setCurrentIndex(1);
    QApplication::processEvents();
    ExpectArrowsShow(Find(Visible(), "smtpPort"));
}

TEST_P(DisabledLookTest, EveryKindOfControlLooksDisabledWhenDisabled) {
    Open("SchedulesBtn");
    QWidget* window = Visible();
    const std::vector<std::function<QWidget*()>> kinds = {
        [] { return new QCheckBox(QStringLiteral("Check")); },
        [] { return new QRadioButton(QStringLiteral("Radio")); },
        [] { return new QLabel(QStringLiteral("Label")); },
        [] { return new QPushButton(QStringLiteral("Button")); },
        [] { return new QLineEdit(QStringLiteral("Text")); },
        [] { return new QComboBox(); },
        [] { return new QSpinBox(); },
        [] { return new QTimeEdit(); },
        [] { return new QDateEdit(); },
    };
    for (const auto& make : kinds) {
        std::unique_ptr<QWidget> control(make());
        control->setObjectName(QStringLiteral("DisabledSample"));
        control->setParent(window);
        control->setEnabled(false);
        control->show();
        QApplication::processEvents();
        ExpectLooksDisabled(control.get());
        if (qobject_cast<QAbstractSpinBox*>(control.get())) {
            control->resize(120, 26);
            ExpectArrowsShow(control.get());
        }
    }
}

std::string AppearanceName(const ::testing::TestParamInfo<bool>& appearance) {
    return appearance.param ? "Dark" : "Light";
}

INSTANTIATE_TEST_SUITE_P(Appearances, DisabledLookTest, ::testing::Values(false, true), AppearanceName);

} // namespace
