#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>

// Drives the modal windows that a click opens (menus, choosers, dialogs): each step runs on the next
// modal window that appears, inside its own event loop, and should close it. A step that finds no modal
// window waits for one.
class TModalScript : public QObject {
public:
    using TStep = std::function<void(QWidget*)>;

    TModalScript();
    // The next modal window is handed to step.
    TModalScript& Then(TStep step);
    size_t StepsLeft() const { return m_steps.size(); }

private:
    void Poll();
    std::deque<TStep> m_steps;
    QPointer<QWidget> m_handled;
    QTimer m_timer;
};

// Steps for the common windows.
namespace ModalSteps {
// Clicks the push button of that object name.
TModalScript::TStep ClickButton(const char* sName);
// Types the folder into the folder chooser and confirms it.
TModalScript::TStep ChooseFolder(const std::string& sFolder);
// Cancels the folder chooser.
TModalScript::TStep CancelChooser();
// Clicks the archive grid's pop-up menu item of this value.
TModalScript::TStep ChooseMenuItem(int iValue);
} // namespace ModalSteps
