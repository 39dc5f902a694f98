/*
 * Test double for the message dialogs: the constructor installs Reply as the dialog handler and
 * the destructor removes it, so the object must outlive every dialog it answers. Reply records
 * each request and hands queued answers only to questions.
 */
#include "gui/ScriptedAnswers.h"

namespace {

bool IsQuestion(TDialogKind kind) {
    return kind == TDialogKind::dkYesNo || kind == TDialogKind::dkYesNoCancel;
}

} // namespace

TScriptedAnswers::TScriptedAnswers() {
    TMessageDialogs::SetHandler([this](const TDialogRequest& request) { return Reply(request); });
}

TScriptedAnswers::~TScriptedAnswers() {
    TMessageDialogs::SetHandler(nullptr);
}

void TScriptedAnswers::Answer(TDialogAnswer answer) {
    m_answers.push_back(answer);
}

TDialogAnswer TScriptedAnswers::Reply(const TDialogRequest& request) {
    TShownDialog shown{request, request.defaultAnswer, false};
    // Information, warning and error dialogs take their default answer and never use the queue, so
    // a scripted answer waits for the next question.
    if (IsQuestion(request.kind)) {
        if (m_answers.empty()) {
            shown.bUnscripted = true;
        } else {
            shown.answer = m_answers.front();
            m_answers.pop_front();
        }
    }
    m_shown.push_back(shown);
    return shown.answer;
}

std::vector<std::string> TScriptedAnswers::Texts() const {
    std::vector<std::string> texts;
    for (const TShownDialog& shown : m_shown)
        texts.push_back(shown.request.sText);
    return texts;
}

std::vector<std::string> TScriptedAnswers::Unscripted() const {
    std::vector<std::string> texts;
    for (const TShownDialog& shown : m_shown)
        if (shown.bUnscripted)
            texts.push_back(shown.request.sText);
    return texts;
}

void TScriptedAnswers::Clear() {
    m_answers.clear();
    m_shown.clear();
}
