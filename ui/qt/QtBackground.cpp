#include "ui/Background.h"

#include "ui/qt/QtNative.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The progress window: what the work is doing, how far it has come, and Cancel. Not modal: the
// form stays reachable, so that it repaints, answers screen readers and can be closed.
std::unique_ptr<QProgressDialog> MakeProgressWindow(QWidget* form, const TBackgroundTask& task)
{
    auto window = std::make_unique<QProgressDialog>(form);
    window->setWindowModality(Qt::NonModal);
    window->setAutoClose(false);
    window->setAutoReset(false);
    window->setMinimumDuration(0);
    window->setRange(0, 1000);
    window->setMinimumWidth(360);
    window->setCancelButtonText(QStringLiteral("Cancel"));
    QObject::connect(window.get(), &QProgressDialog::canceled, window.get(),
                     [cancel = task.Cancel] { cancel(); });
    return window;
}

void ShowProgress(QProgressDialog& window, const QString& formCaption,
                  const TProgressReport& report)
{
    if (window.wasCanceled())
        return;
    window.setWindowTitle(QtText(ProgressCaption(formCaption.toStdString(), report.PerMille)));
    window.setLabelText(QtText(report.Text));
    if (report.PerMille < 0) {
        window.setRange(0, 0);
    } else {
        window.setRange(0, 1000);
        window.setValue(report.PerMille);
    }
}

} // namespace

bool KeepAliveUntilFinished(TForm& form, const TBackgroundTask& task,
                            const std::atomic<bool>& finished,
                            std::chrono::steady_clock::time_point started)
{
    QWidget* window = WidgetOf(&form);
    const QPointer<QWidget> focus = QApplication::focusWidget();
    std::vector<QPointer<QWidget>> disabled;
    for (const TControl* control : form.Controls()) {
        QWidget* widget = WidgetOf(*control);
        if (widget->isEnabled()) {
            widget->setEnabled(false);
            disabled.emplace_back(widget);
        }
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);

    bool closeRequested = false;
    TBusyForm busy{window, [&] {
                       closeRequested = true;
                       task.Cancel();
                   }};
    TBusyForm* const outer = std::exchange(BusyForm, &busy);

    std::unique_ptr<QProgressDialog> progress;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished) {
            loop.quit();
            return;
        }
        if (!progress && std::chrono::steady_clock::now() - started >= ProgressDelay) {
            progress = MakeProgressWindow(window, task);
            ShowProgress(*progress, window->windowTitle(), task.Progress());
            progress->show();
            progress->activateWindow();
        } else if (progress) {
            ShowProgress(*progress, window->windowTitle(), task.Progress());
        }
    });
    poll.start(static_cast<int>(ProgressInterval.count()) / 2);
    loop.exec();

    // The progress window took the activation: the form gets it back, and with it the focus.
    if (progress) {
        progress.reset();
        window->activateWindow();
    }
    BusyForm = outer;
    QApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& widget : disabled)
        if (widget)
            widget->setEnabled(true);
    if (focus && focus->window() == window)
        focus->setFocus(Qt::OtherFocusReason);
    return closeRequested;
}
