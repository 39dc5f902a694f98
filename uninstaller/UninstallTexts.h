#pragma once

#include "uninstaller/UninstallSteps.h"

#include <string>

// The texts of the uninstaller's dialogs.

// What the window says the program does and what it needs to do it.
std::string DescriptionText();
// Two lines: the program needs root and goes no further.
std::string NotRootText();
// The question before the removal, which says what goes and that the backups stay.
std::string QuestionText(bool bRemoveAll);

// The dialog after the removal and the program's exit code with it: "Uninstallation Done." only when
// every step succeeded; otherwise what is left, one line for each failed step.
struct TFinalMessage {
    std::string sText;
    int iExitCode = 0;
};
TFinalMessage FinalMessage(const TUninstallOutcome& outcome);
