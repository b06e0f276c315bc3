/*
 * Plays the user's part with synthetic Qt events and reads names through QAccessible. Keys go to a
 * control's own widget, while drag events go to the top-level window, which passes them to the
 * widget under the point. DropFiles shows the form, fills the data and leaves the event sequence
 * to QtDrop.
 */
#include "QtWindowDriver.h"

#include "ui/qt/QtNative.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

void ActivateForm(TForm& form)
{
    QWidget* window = WidgetOf(form);
    window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
}

void PressKey(TControl& control, TKey key)
{
    const Qt::Key qtKey = key == TKey::Return  ? Qt::Key_Return
                          : key == TKey::Enter ? Qt::Key_Enter
                                               : Qt::Key_Escape;
    QTest::keyClick(WidgetOf(control), qtKey);
}

bool QtDrop(TForm& form, TPoint at, const QMimeData& data)
{
    // windowHandle is null until the widget has a native window, so the form must have been shown
    // before; DropFiles does that first.
    QWindow* window = WidgetOf(form)->windowHandle();
    const QPoint point(at.X, at.Y);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // A drop is sent only after an accepted enter; a refused drag ends with a leave, as when the
    // user moves away.
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

void OfferFiles(QMimeData& data, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // The paths also go as plain text, one to a line, so a control that takes text is offered
    // something it could accept.
    data.setText(paths.join(QLatin1Char('\n')));
}

void DropFiles(TForm& form, TPoint at, const std::vector<std::string>& paths)
{
    QWidget* window = WidgetOf(form);
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    QStringList files;
    for (const std::string& path : paths)
        files.append(QtText(path));
    QMimeData data;
    OfferFiles(data, files);
    QtDrop(form, at, data);
}

std::string AccessibleName(const TControl& control)
{
    const QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(WidgetOf(control));
    return accessible ? accessible->text(QAccessible::Name).toStdString() : std::string();
}
