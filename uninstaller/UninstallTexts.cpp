/*
 * Builds the fixed texts of the uninstaller's dialogs and turns a removal outcome into the closing
 * message and exit code. FinalMessage chooses among three cases in order: the service definition
 * remained, some steps failed, or everything succeeded; the first two share FailedStepLines and
 * exit code 1.
 */
#include "uninstaller/UninstallTexts.h"

namespace {

// Both incomplete cases end the program with this code; only a complete removal ends with 0.
constexpr int cIncompleteExitCode = 1;

std::string FailedStepLines(const TUninstallOutcome& outcome) {
    std::string lines;
    // Each failed step becomes one line that begins with a line break, so the result can follow a
    // heading directly; an empty list gives an empty string.
    for (const TFailedStep& step : outcome.failed)
        lines += "\n- " + step.sError;
    return lines;
}

} // namespace

std::string DescriptionText() {
    const std::string what = "Run this application to uninstall the Tolvane Software from your computer. ";
#ifdef __APPLE__
    return what + "You will have to supply a password to be able to remove the worker process.";
#else
    // Here the program asks for no password: it is started with root's rights or it stops at once.
    return what +
           "It has to be started as root (with sudo or pkexec) to be able to remove the worker process.";
#endif
}

std::string NotRootText() {
    return "The uninstall program must run with root credentials in order to be able to remove the worker "
           "process.\nUnable to continue, aborting...";
}

std::string QuestionText(bool bRemoveAll) {
    return std::string("Are you sure you want to completely uninstall Tolvane?\n") +
           (bRemoveAll ? "You selected to remove the application AND ALL CONFIGURATION DATA."
                       : "This only removes the application, your configuration is preserved.") +
           "\n\n\nExisting backups will not be removed, they still are in the Tolvane folder on your "
           "external "
           "disk.";
}

TFinalMessage FinalMessage(const TUninstallOutcome& outcome) {
    // A remaining service definition is checked first and wins over the list of failures, which is
    // then appended only if it has entries.
    if (outcome.bServiceRemains) {
        std::string text = "Unable to remove the Worker program.\nManual uninstall seems to be required.";
        if (!outcome.failed.empty())
            text += "\n\nThese steps failed:" + FailedStepLines(outcome);
        return {text, cIncompleteExitCode};
    }
    // For example, two failed steps with errors "a" and "b" and no remaining service give "The
    // uninstallation is incomplete. These steps failed:\n- a\n- b" plus the closing advice, with
    // exit code 1.
    if (!outcome.failed.empty())
        return {"The uninstallation is incomplete. These steps failed:" + FailedStepLines(outcome) +
                    "\n\nRemove what is left by hand; your backups were not touched.",
                cIncompleteExitCode};
    return {"Uninstallation Done.", 0};
}
