#pragma once

#include "desktop/base/LongLivedWindow.h"
#include "gui/ScriptedAnswers.h"
#include "testbed/Sandbox.h"
#include "tests/support/SavedEnvironment.h"

#include <QAbstractItemView>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

// The base of the window tests. Each test starts the desktop application as its program body does (the
// real start-up checks on the built bundle, the history reset, the default style, the nine long-lived
// windows, the main window centred and shown) inside a sandbox of its own, on Qt's offscreen platform,
// with every dialog answered from a script and every opened address recorded. Controls are found by their
// object names, which are the control names of the windows.
class WindowTest : public ::testing::Test {
protected:
    struct TStartOptions {
        // The system's appearance as the start-up checks would have found it.
        bool bDarkAppearance = false;
        // The bundle's resources without "Jet.style".
        bool bWithoutJetStyle = false;
        // A sample machine in the user's inventory (without one the start-up checks fail).
        bool bRegisterMachine = true;
    };

    // Prepare() then Start(). A fixture that needs other options sets them in its own SetUp first; one
    // that drives the program body itself calls only Prepare().
    void SetUp() override;
    void TearDown() override;

    // The sandbox in this process (HOME and the system root), the fake VMware Fusion, the desktop's
    // services with the recorders, and a registered machine.
    void Prepare();
    // The start of the program body without its event loop.
    void Start();

    // The program inside the built bundle, as the start-up checks derive its folders from it.
    static std::string BundleExecutable();

    // The control of a window by its name; throws when the window has none of that type.
    template <class T = QWidget> T* Find(QWidget* window, const char* sName) const {
        T* control = window->findChild<T*>(QString::fromLatin1(sName));
        if (!control)
            throw std::runtime_error(std::string("no control ") + sName + " in " + Name(window));
        return control;
    }
    // A left click on a visible control of a window.
    void Click(QWidget* window, const char* sName) const;
    // A left click with the mouse on the centre of what shows of an item of a list or a grid, as a person
    // picks it; throws when nothing of it shows.
    static void ClickItem(QAbstractItemView* view, const QModelIndex& index);
    // The one long-lived window that is visible; throws unless exactly one is.
    TLongLivedWindow* Visible() const;
    static std::string Name(const QWidget* window);
    // True when the desktop application's log holds this message.
    static bool AppLogHas(const std::string& sMessage);
    // An empty disk at sMountPoint (created), mounted beside the start-up disk as the stand-ins of the mount
    // and df tools report it, so that the targets window lists it.
    void MountEmptyDisk(const std::string& sMountPoint) const;
    std::string BundleCopyWithoutJetStyle() const;

    TStartOptions startOptions;
    // Put back last, once the sandbox it names is gone.
    TSavedEnvironment savedEnvironment;
    TSandbox sandbox;
    TScriptedAnswers dialogs;
    // Every address or folder handed to the system's opener, in order.
    std::vector<std::string> opened;
    // The exit code of every call of the end of the program.
    std::vector<int> endings;
};
