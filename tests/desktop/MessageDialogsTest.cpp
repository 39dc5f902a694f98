/*
 * Tests the message dialog helpers in two ways. The first way shows the real Qt message box, and a
 * zero-delay timer checks and answers the box while it is modal. The table cases drive this test,
 * and each case names a dialog kind, a default, a button or Escape, and the answer the call must
 * return. The second way queues answers in a TScriptedAnswers object, so the same calls return
 * those answers without a box. That object records each request's text and default, and lists the
 * questions it had no answer for.
 */
#include "gui/MessageDialogs.h"
#include "gui/ScriptedAnswers.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The real dialogs, answered by a click or a key once they are up.
struct TDialogCase {
    // Printed by PrintTo in failure output. The generated test names use the case index instead.
    const char* name;
    TDialogKind kind;
    // Passed to YesNo and YesNoCancel. The information case does not use it.
    TDialogAnswer defaultAnswer;
    // The button the box must mark as its default, compared with defaultButton() while the box is
    // up.
    QMessageBox::StandardButton expectedDefault;
    // The button clicked, or NoButton for the Escape key.
    QMessageBox::StandardButton press;
    // What the call must return. For example, Escape on a yes/no box defaulting to Yes must still
    // give daNo.
    TDialogAnswer expected;
};

// Found by gtest through argument-dependent lookup, so a failing case is reported by its name
// rather than as raw bytes.
void PrintTo(const TDialogCase& c, std::ostream* os) {
    *os << c.name;
}

const TDialogCase cDialogCases[] = {
    {"information", TDialogKind::dkInformation, TDialogAnswer::daOK, QMessageBox::Ok, QMessageBox::Ok,
     TDialogAnswer::daOK},
    {"yes no, default yes, yes", TDialogKind::dkYesNo, TDialogAnswer::daYes, QMessageBox::Yes,
     QMessageBox::Yes, TDialogAnswer::daYes},
    {"yes no, default no, no", TDialogKind::dkYesNo, TDialogAnswer::daNo, QMessageBox::No, QMessageBox::No,
     TDialogAnswer::daNo},
    {"yes no, escape is no", TDialogKind::dkYesNo, TDialogAnswer::daYes, QMessageBox::Yes,
     QMessageBox::NoButton, TDialogAnswer::daNo},
    {"yes no cancel, default yes, cancel", TDialogKind::dkYesNoCancel, TDialogAnswer::daYes, QMessageBox::Yes,
     QMessageBox::Cancel, TDialogAnswer::daCancel},
    {"yes no cancel, escape is cancel", TDialogKind::dkYesNoCancel, TDialogAnswer::daNo, QMessageBox::No,
     QMessageBox::NoButton, TDialogAnswer::daCancel},
};

class RealDialog : public testing::TestWithParam<TDialogCase> {};

// The text mixes markup, an ampersand, quotes and a line break, so it would only match exactly if
// the box shows plain text.
TEST_P(RealDialog, ShowsPlainTextWithItsDefaultButtonAndGivesTheAnswerPressed) {
    const TDialogCase& c = GetParam();
    const std::string text = "<b>Office</b> & \"Web\"\nsecond line";
    bool inspected = false;
    // A zero-delay timer fires only when the event loop runs, which here is inside the dialog's
    // modal loop below. The lambda therefore sees the open box, and the by-reference captures stay
    // valid because the call blocks until the lambda answers.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        inspected = true;
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text().toStdString(), text);
        EXPECT_EQ(box->defaultButton(), box->button(c.expectedDefault));
        // NoButton in the table stands for pressing Escape instead of clicking a button.
        if (c.press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(c.press)->click();
    });
    // Information returns nothing, so the test sets daOK itself to compare that case like the
    // others.
    TDialogAnswer answer = TDialogAnswer::daNone;
    if (c.kind == TDialogKind::dkInformation) {
        TMessageDialogs::Information(text);
        answer = TDialogAnswer::daOK;
    } else if (c.kind == TDialogKind::dkYesNo) {
        answer = TMessageDialogs::YesNo(text, c.defaultAnswer);
    } else {
        answer = TMessageDialogs::YesNoCancel(text, c.defaultAnswer);
    }
    // Fails if the timer never found a modal box, since inspected is set only after the box was
    // found.
    EXPECT_TRUE(inspected);
    EXPECT_EQ(answer, c.expected);
}

// Case names contain spaces and commas, which gtest does not allow in test names, so the index is
// used.
INSTANTIATE_TEST_SUITE_P(Kinds, RealDialog, testing::ValuesIn(cDialogCases),
                         [](const testing::TestParamInfo<TDialogCase>& dialogCase) {
                             return std::to_string(dialogCase.index);
                         });

} // namespace

namespace {

// Two answers are queued for four calls. Information uses none of them and is still recorded.
TEST(ScriptedAnswers, AnswerQuestionsInOrderAndMarkAQuestionWithoutAnAnswer) {
    TScriptedAnswers dialogs;
    dialogs.Answer(TDialogAnswer::daNo);
    dialogs.Answer(TDialogAnswer::daCancel);
    TMessageDialogs::Information("Backup Canceled.");
    EXPECT_EQ(TMessageDialogs::YesNo("first?", TDialogAnswer::daYes), TDialogAnswer::daNo);
    EXPECT_EQ(TMessageDialogs::YesNoCancel("second?", TDialogAnswer::daYes), TDialogAnswer::daCancel);
    // The queue is empty by now, so this call returns its own default, daNo, and its text goes to
    // Unscripted().
    EXPECT_EQ(TMessageDialogs::YesNo("third?", TDialogAnswer::daNo), TDialogAnswer::daNo);
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Backup Canceled.", "first?", "second?", "third?"}));
    EXPECT_EQ(dialogs.Unscripted(), std::vector<std::string>{"third?"});
    // Index 2 is the YesNoCancel request, whose given default was daYes even though the scripted
    // answer was daCancel.
    EXPECT_EQ(dialogs.Shown()[2].request.defaultAnswer, TDialogAnswer::daYes);
}

} // namespace
