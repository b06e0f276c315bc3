/*
 * Two timers fire inside the dialog's own event loop: one looks every 10 ms for a visible modal
 * widget to answer, the other closes the modal dialogs still open at the limit.
 */
#include "ModalAnswer.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

TModalAnswer::TModalAnswer(std::function<void(QWidget*)> answer, int limitMs)
    : Answer(std::move(answer))
{
    QObject::connect(&PollTimer, &QTimer::timeout, [this] { Poll(); });
    QObject::connect(&LimitTimer, &QTimer::timeout, [this] { GiveUp(); });
    PollTimer.start(10);
    LimitTimer.setSingleShot(true);
    LimitTimer.start(limitMs);
}

TModalAnswer::~TModalAnswer()
{
    PollTimer.stop();
    LimitTimer.stop();
}

void TModalAnswer::Poll()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    // Stopped before Answer, which may process events itself and would otherwise be called again;
    // the limit timer keeps running in case the dialog stays open.
    PollTimer.stop();
    Done = true;
    Answer(dialog);
}

void TModalAnswer::GiveUp()
{
    PollTimer.stop();
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "a modal dialog was left open: " << dialog->windowTitle().toStdString();
        dialog->reject();
        // A dialog can override reject and stay open; hiding it lets the loop move on.
        if (QApplication::activeModalWidget() == dialog)
            dialog->hide();
    }
}
