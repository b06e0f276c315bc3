#include "ui/Controls.h"

#include "ui/Application.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

QFont WindowFont()
{
    const QString preferred = QStringLiteral("MS Sans Serif");
    QFont font = QFontDatabase::hasFamily(preferred)
                     ? QFont(preferred)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* display = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(display->geometry().center());
        window->move(frame.topLeft());
    }
}

TForm::TForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
{
    setFont(WindowFont());
}

std::string TForm::Caption() const
{
    return windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void TForm::showEvent(QShowEvent* event)
{
    // Centred on the screen the first time it is shown; after that the user places it.
    if (!Positioned) {
        Positioned = true;
        CentreOnScreen(this);
    }
    QWidget::showEvent(event);
}

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent)
{
    setAcceptDrops(true);
}

void TGroupBox::SetCaption(const std::string& caption)
{
    setTitle(QString::fromStdString(caption));
}

std::string TGroupBox::DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return {};
    return path.toStdString();
}

void TGroupBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TGroupBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TGroupBox::dropEvent(QDropEvent* event)
{
    const std::string fileName = DroppedFile(event->mimeData());
    if (fileName.empty())
        return;
    event->acceptProposedAction();
    if (OnDropFile)
        CallHandler([this, &fileName] { OnDropFile(this, fileName); });
}

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
    adjustSize();
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
}

std::string TEdit::Text() const
{
    return text().toStdString();
}

void TEdit::SetText(const std::string& value)
{
    setText(QString::fromStdString(value));
}

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    // Enter clicks the focused button; no button is the window's default.
    setAutoDefault(true);
    setDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            CallHandler([this] { OnClick(this); });
    });
}

void TButton::SetCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
}

void SetTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}
