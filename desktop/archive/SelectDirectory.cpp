/*
 * Runs a modal folder-only file dialog over the active window and writes the chosen path back into
 * Directory only when the dialog is accepted with a selection.
 */
#include "desktop/archive/SelectDirectory.h"

#include "gui/QtText.h"

#include <QApplication>
#include <QFileDialog>

bool SelectDirectory(const std::string& sPrompt, std::string& Directory) {
    QFileDialog panel(QApplication::activeWindow());
    panel.setObjectName(QStringLiteral("SelectDirectoryPanel"));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    if (!Directory.empty())
        panel.setDirectory(ToQString(Directory));
    if (!sPrompt.empty())
        panel.setWindowTitle(ToQString(sPrompt));
    if (panel.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = panel.selectedFiles();
    // An accepted dialog with nothing selected still counts as no choice, and Directory stays as
    // it was.
    if (chosen.isEmpty())
        return false;
    Directory = ToStdString(chosen.front());
    return true;
}
