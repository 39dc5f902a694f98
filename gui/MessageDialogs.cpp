/*
 * Routes every message dialog through Ask, which hands the request to a handler set by SetHandler
 * or, when none is set, shows a modal QMessageBox. The real box maps the dialog kind to an icon
 * and to a list of buttons, each paired with the answer it stands for, and marks as default the
 * button whose answer matches the request's. Notice and InstallAsNotifier let core messages reach
 * the same path.
 */
#include "gui/MessageDialogs.h"

#include "gui/QtText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace {

// A function-local static, so the handler exists before any caller uses it, and while it is empty
// the real dialogs are shown.
TDialogHandler& Handler() {
    static TDialogHandler handler;
    return handler;
}

QMessageBox::Icon IconOf(TDialogKind kind) {
    switch (kind) {
    case TDialogKind::dkWarning:
        return QMessageBox::Warning;
    case TDialogKind::dkError:
        return QMessageBox::Critical;
    case TDialogKind::dkYesNo:
    case TDialogKind::dkYesNoCancel:
        return QMessageBox::Question;
    case TDialogKind::dkInformation:
        break;
    }
    // dkInformation and any value outside the enum both end here.
    return QMessageBox::Information;
}

struct TButtonAnswer {
    QMessageBox::StandardButton button;
    TDialogAnswer answer;
};

std::vector<TButtonAnswer> ButtonsOf(TDialogKind kind) {
    if (kind == TDialogKind::dkYesNo)
        return {{QMessageBox::Yes, TDialogAnswer::daYes}, {QMessageBox::No, TDialogAnswer::daNo}};
    if (kind == TDialogKind::dkYesNoCancel)
        return {{QMessageBox::Yes, TDialogAnswer::daYes},
                {QMessageBox::No, TDialogAnswer::daNo},
                {QMessageBox::Cancel, TDialogAnswer::daCancel}};
    return {{QMessageBox::Ok, TDialogAnswer::daOK}};
}

TDialogAnswer ShowRealDialog(const TDialogRequest& request) {
    // Parented to the active window, if there is one; the buttons are added below rather than
    // given here.
    QMessageBox box(IconOf(request.kind), QApplication::applicationDisplayName(), ToQString(request.sText),
                    QMessageBox::NoButton, QApplication::activeWindow());
    // Text from files, the database or the network must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    const std::vector<TButtonAnswer> buttons = ButtonsOf(request.kind);
    for (const TButtonAnswer& b : buttons) {
        QPushButton* button = box.addButton(b.button);
        if (b.answer == request.defaultAnswer)
            box.setDefaultButton(button);
    }
    box.exec();
    // Only a click on one of the listed buttons maps to an answer; anything else returns daNone.
    const QAbstractButton* clicked = box.clickedButton();
    for (const TButtonAnswer& b : buttons)
        if (clicked && clicked == box.button(b.button))
            return b.answer;
    return TDialogAnswer::daNone;
}

TDialogAnswer Ask(TDialogKind kind, const std::string& sText, TDialogAnswer defaultAnswer) {
    const TDialogRequest request{kind, sText, defaultAnswer};
    return Handler() ? Handler()(request) : ShowRealDialog(request);
}

} // namespace

namespace TMessageDialogs {

void SetHandler(TDialogHandler handler) {
    Handler() = std::move(handler);
}

void Information(const std::string& sText) {
    Ask(TDialogKind::dkInformation, sText, TDialogAnswer::daOK);
}

TDialogAnswer YesNo(const std::string& sText, TDialogAnswer defaultAnswer) {
    return Ask(TDialogKind::dkYesNo, sText, defaultAnswer);
}

TDialogAnswer YesNoCancel(const std::string& sText, TDialogAnswer defaultAnswer) {
    return Ask(TDialogKind::dkYesNoCancel, sText, defaultAnswer);
}

void Notice(TNoticeKind kind, const std::string& sText) {
    // Errors and warnings keep their own icon; any other notice kind is shown as information.
    const TDialogKind dialogKind = kind == TNoticeKind::nkError     ? TDialogKind::dkError
                                   : kind == TNoticeKind::nkWarning ? TDialogKind::dkWarning
                                                                    : TDialogKind::dkInformation;
    Ask(dialogKind, sText, TDialogAnswer::daOK);
}

void InstallAsNotifier() {
    TNotifier::Set([](TNoticeKind kind, const std::string& sText) { Notice(kind, sText); });
}

} // namespace TMessageDialogs
