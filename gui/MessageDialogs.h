#pragma once

#include "platform/Notifier.h"

#include <functional>
#include <string>

// The message dialogs of the windowed programs: information with an OK button, and the questions Yes/No
// and Yes/No/Cancel with a default button. Texts are always shown as plain text. Tests replace the real
// dialogs with a handler that answers from a script, so no test ever waits on a dialog.

enum class TDialogKind { dkInformation, dkWarning, dkError, dkYesNo, dkYesNoCancel };

// daNone: the dialog was closed without a choice.
enum class TDialogAnswer { daNone, daOK, daYes, daNo, daCancel };

struct TDialogRequest {
    TDialogKind kind = TDialogKind::dkInformation;
    std::string sText;
    TDialogAnswer defaultAnswer = TDialogAnswer::daOK;
};

using TDialogHandler = std::function<TDialogAnswer(const TDialogRequest&)>;

namespace TMessageDialogs {

// Replaces the real dialogs; an empty handler brings them back.
void SetHandler(TDialogHandler handler);

// An information message with an OK button.
void Information(const std::string& sText);
// A question with Yes and No; the default answer is the button that Enter presses.
TDialogAnswer YesNo(const std::string& sText, TDialogAnswer defaultAnswer);
// A question with Yes, No and Cancel.
TDialogAnswer YesNoCancel(const std::string& sText, TDialogAnswer defaultAnswer);
// A message that core code raises, with an OK button and the icon of its kind.
void Notice(TNoticeKind kind, const std::string& sText);

// Makes the dialogs the notifier of the core's messages.
void InstallAsNotifier();

} // namespace TMessageDialogs
