#include "ui/Dialogs.h"

#include "ui/qt/QtNative.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QShowEvent>

namespace {

// Line breaks as a message box shows them: CR LF, a lone CR and a lone LF each end a line.
QString DisplayText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// "Intel HEX (*.hex)|*hex" becomes "Intel HEX (*.hex) (*hex)": Qt takes the patterns from the
// last parentheses, separated by blanks, and shows the description alone once the dialog hides
// filter details.
QStringList NameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        QString patterns = parts[index + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts[index] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

QMessageBox::Icon IconOf(unsigned style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A message box that stands centred on the screen, wherever its owner is.
class TNoticeBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        CentreOnScreen(this);
    }
};

class TQtDialogs : public TDialogs {
public:
    int MessageBox(TForm* owner, const std::string& text, const std::string& caption,
                   unsigned style) override
    {
        QMessageBox box(owner ? WidgetOf(*owner) : QApplication::activeWindow());
        box.setWindowTitle(QString::fromStdString(caption));
        box.setTextFormat(Qt::PlainText);
        box.setText(DisplayText(text));
        box.setIcon(IconOf(style));
        const bool yesNo = (style & MB_TYPEMASK) == MB_YESNO;
        if (yesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
        }
        switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::Ok:
            return IDOK;
        default:
            return yesNo ? IDNO : IDOK;
        }
    }

    void ShowMessage(const std::string& text, const std::string& caption, unsigned style) override
    {
        TNoticeBox box(QApplication::activeWindow());
        box.setWindowTitle(QString::fromStdString(caption));
        box.setTextFormat(Qt::PlainText);
        box.setText(DisplayText(text));
        box.setIcon(IconOf(style));
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }

    // Qt's dialog never changes the process's current folder.
    bool ExecuteOpenDialog(TForm* owner, const std::string& filter,
                           const std::string& initialFolder, std::string& fileName) override
    {
        QFileDialog dialog(WidgetOf(owner));
        if (!initialFolder.empty())
            dialog.setDirectory(QtText(initialFolder));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        // Qt's own dialog everywhere: some desktops' native open dialogs refuse a name typed for
        // a file that does not exist, and that name must be accepted.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QStringList filters = NameFilters(filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            dialog.selectNameFilter(filters.front());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        fileName = dialog.selectedFiles().front().toStdString();
        return true;
    }
};

} // namespace

TDialogs& PlatformDialogs()
{
    static TQtDialogs dialogs;
    return dialogs;
}
