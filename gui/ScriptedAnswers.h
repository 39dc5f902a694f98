#pragma once

#include "gui/MessageDialogs.h"

#include <deque>
#include <string>
#include <vector>

// For tests: while it lives, every message dialog is answered from a script instead of being shown, and
// recorded. Messages with only an OK button need no script. A question without a scripted answer takes
// its default answer and is marked unscripted, so a test can fail on a question it did not expect.
struct TShownDialog {
    TDialogRequest request;
    TDialogAnswer answer = TDialogAnswer::daNone;
    bool bUnscripted = false;
};

class TScriptedAnswers {
public:
    TScriptedAnswers();
    ~TScriptedAnswers();
    TScriptedAnswers(const TScriptedAnswers&) = delete;
    TScriptedAnswers& operator=(const TScriptedAnswers&) = delete;

    // The answer to the next question (Yes/No or Yes/No/Cancel); queued answers are used in order.
    void Answer(TDialogAnswer answer);

    const std::vector<TShownDialog>& Shown() const { return m_shown; }
    // The texts of every dialog shown so far, in order.
    std::vector<std::string> Texts() const;
    // The texts of the questions that came without a scripted answer.
    std::vector<std::string> Unscripted() const;
    size_t UnusedAnswers() const { return m_answers.size(); }
    void Clear();

private:
    TDialogAnswer Reply(const TDialogRequest& request);
    std::deque<TDialogAnswer> m_answers;
    std::vector<TShownDialog> m_shown;
};
