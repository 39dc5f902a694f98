/*
 * Plays scripted steps against the modal windows that a test's clicks open. A 5 ms timer polls for
 * the active modal widget, and each new visible one takes the first step left. Each step in
 * ModalSteps clicks a button, types a folder into a file dialog, cancels, or clicks a list row. A
 * step that cannot find its control records a gtest failure and rejects the dialog, so the
 * dialog's event loop ends.
 */
#include "tests/desktop/support/ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TModalScript::TModalScript() {
    m_timer.setInterval(5);
    // The timer keeps firing while a modal window runs its own event loop, which is how a step
    // reaches a dialog that blocks the click that opened it.
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer.start();
}

TModalScript& TModalScript::Then(TStep step) {
    m_steps.push_back(std::move(step));
    return *this;
}

void TModalScript::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // m_handled keeps one window from getting two steps. Because it is a QPointer, it becomes null
    // once that window is destroyed.
    if (!modal || modal == m_handled || m_steps.empty() || !modal->isVisible())
        return;
    m_handled = modal;
    // The step is taken off the queue before it runs, so StepsLeft already counts it as used while
    // it runs.
    TStep step = std::move(m_steps.front());
    m_steps.pop_front();
    step(modal);
}

namespace ModalSteps {

TModalScript::TStep ClickButton(const char* sName) {
    return [sName](QWidget* window) {
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(sName));
        if (!button) {
            ADD_FAILURE() << "no button " << sName << " in the modal window";
            // Rejecting ends the modal loop, so the test goes on and reports the failure instead
            // of waiting.
            qobject_cast<QDialog*>(window)->reject();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

TModalScript::TStep ChooseFolder(const std::string& sFolder) {
    return [sFolder](QWidget* window) {
        auto* chooser = qobject_cast<QFileDialog*>(window);
        if (!chooser) {
            ADD_FAILURE() << "the modal window is no folder chooser";
            qobject_cast<QDialog*>(window)->reject();
            return;
        }
        // The folder is entered through the dialog's line edit named "fileNameEdit", and pressing
        // Return confirms it.
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QString::fromStdString(sFolder));
        QTest::keyClick(name, Qt::Key_Return);
    };
}

TModalScript::TStep CancelChooser() {
    return [](QWidget* window) { qobject_cast<QDialog*>(window)->reject(); };
}

TModalScript::TStep ChooseMenuItem(int iValue) {
    return [iValue](QWidget* window) {
        auto* list = window->findChild<QListWidget*>(QStringLiteral("ListBox1"));
        // The value is used directly as the row of the list, and the click lands at the centre of
        // that row's rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(iValue)).center());
    };
}

} // namespace ModalSteps
