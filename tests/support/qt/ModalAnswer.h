// Answers the next modal dialog of a test from a timer, so that a test that opens one never hangs.
#pragma once

#include <QTimer>

#include <functional>

class QWidget;

// From construction on, watches for a modal dialog; the first one that opens is handed to answer,
// which must close it. A dialog that is still open after the time limit is closed and the test
// fails.
class TModalAnswer {
public:
    explicit TModalAnswer(std::function<void(QWidget* dialog)> answer, int limitMs = 10000);
    ~TModalAnswer();
    TModalAnswer(const TModalAnswer&) = delete;
    TModalAnswer& operator=(const TModalAnswer&) = delete;

    bool Answered() const { return Done; }

private:
    void Poll();
    void GiveUp();

    std::function<void(QWidget*)> Answer;
    QTimer PollTimer;
    QTimer LimitTimer;
    bool Done = false;
};
