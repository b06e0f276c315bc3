#include "ui/qt/QtNative.h"

#include "ui/ErrorHandler.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

// The top-level window of a form: centred on the screen the first time it is shown; after that
// the user places it.
class TFormWidget : public QWidget {
public:
    TFormWidget()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint)
    {
        setFont(QtWindowFont());
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (BusyForm && BusyForm->Window == this) {
            event->ignore();
            BusyForm->CloseRequested();
            return;
        }
        QWidget::closeEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        if (!Positioned) {
            Positioned = true;
            CentreOnScreen(this);
        }
        QWidget::showEvent(event);
    }

private:
    bool Positioned = false;
};

// A line edit that tells its TEdit when it loses the focus.
class TEditWidget : public QLineEdit {
public:
    TEditWidget(TEdit& owner, QWidget* parent) : QLineEdit(parent), Owner(owner) {}

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (Owner.OnExit)
            CallHandler([this] { Owner.OnExit(&Owner); });
    }

private:
    TEdit& Owner;
};

// The path of the one local file that is not a folder in dropped data; empty otherwise.
std::string DroppedFile(const QMimeData* data)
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

// A group box that takes one dropped file for its TGroupBox.
class TGroupBoxWidget : public QGroupBox {
public:
    TGroupBoxWidget(TGroupBox& owner, QWidget* parent) : QGroupBox(parent), Owner(owner)
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!DroppedFile(event->mimeData()).empty())
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!DroppedFile(event->mimeData()).empty())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override
    {
        const std::string fileName = DroppedFile(event->mimeData());
        if (fileName.empty())
            return;
        event->acceptProposedAction();
        if (Owner.OnDropFile)
            CallHandler([this, &fileName] { Owner.OnDropFile(&Owner, fileName); });
    }

private:
    TGroupBox& Owner;
};

QWidget* ParentWidget(const TWinControl* parent)
{
    return parent ? WidgetOf(*parent) : nullptr;
}

template <typename TWidget> TWidget& As(const TControl& control)
{
    return *static_cast<TWidget*>(WidgetOf(control));
}

} // namespace

TBusyForm* BusyForm = nullptr;

QWidget* WidgetOf(const TForm* form)
{
    return form ? WidgetOf(*form) : nullptr;
}

QFont QtWindowFont()
{
    const TFont wanted = WindowFont();
    const QString preferred = QtText(wanted.Name);
    QFont font = QFontDatabase::hasFamily(preferred)
                     ? QFont(preferred)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(wanted.Height);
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

void DestroyNative(TNativeControl* native)
{
    if (native)
        delete native->Widget;
    delete native;
}

TRect TControl::BoundsRect() const
{
    const QRect bounds = WidgetOf(*this)->geometry();
    return {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    WidgetOf(*this)->setGeometry(left, top, width, height);
}

void TControl::SetPosition(int left, int top)
{
    WidgetOf(*this)->move(left, top);
}

TFont TControl::Font() const
{
    const QFont font = WidgetOf(*this)->font();
    return {font.family().toStdString(),
            font.pixelSize(),
            font.bold(),
            font.italic(),
            font.underline(),
            font.strikeOut()};
}

bool TControl::TabStop() const
{
    return WidgetOf(*this)->focusPolicy() & Qt::TabFocus;
}

bool TControl::Focused() const
{
    return WidgetOf(*this)->hasFocus();
}

void TControl::SetFocus()
{
    WidgetOf(*this)->setFocus(Qt::OtherFocusReason);
}

bool TControl::Enabled() const
{
    return WidgetOf(*this)->isEnabled();
}

TForm::TForm() : TWinControl(nullptr)
{
    NativeControl = new TNativeControl{new TFormWidget};
}

std::string TForm::Caption() const
{
    return WidgetOf(*this)->windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& caption)
{
    WidgetOf(*this)->setWindowTitle(QtText(caption));
}

void TForm::SetClientSize(int width, int height)
{
    WidgetOf(*this)->setFixedSize(width, height);
}

TPoint TForm::ClientSize() const
{
    const QSize size = WidgetOf(*this)->size();
    return {size.width(), size.height()};
}

void TForm::Show()
{
    WidgetOf(*this)->show();
}

void TForm::Hide()
{
    WidgetOf(*this)->hide();
}

bool TForm::Visible() const
{
    return WidgetOf(*this)->isVisible();
}

void TForm::Close()
{
    QMetaObject::invokeMethod(WidgetOf(*this), &QWidget::close, Qt::QueuedConnection);
}

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent)
{
    NativeControl = new TNativeControl{new TGroupBoxWidget(*this, ParentWidget(parent))};
}

std::string TGroupBox::Caption() const
{
    return As<QGroupBox>(*this).title().toStdString();
}

void TGroupBox::SetCaption(const std::string& caption)
{
    As<QGroupBox>(*this).setTitle(QtText(caption));
}

TLabel::TLabel(TWinControl* parent) : TControl(parent)
{
    auto* label = new QLabel(ParentWidget(parent));
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextFormat(Qt::PlainText);
    NativeControl = new TNativeControl{label};
}

std::string TLabel::Caption() const
{
    return As<QLabel>(*this).text().toStdString();
}

void TLabel::SetCaption(const std::string& caption)
{
    As<QLabel>(*this).setText(QtText(caption));
    As<QLabel>(*this).adjustSize();
}

void TLabel::SetFocusControl(TControl* control)
{
    // Qt's accessibility names a widget after the label whose buddy it is, and reports the pair
    // as each other's label and labelled.
    Named = control;
    As<QLabel>(*this).setBuddy(control ? WidgetOf(*control) : nullptr);
}

TEdit::TEdit(TWinControl* parent) : TControl(parent)
{
    auto* edit = new TEditWidget(*this, ParentWidget(parent));
    edit->setAcceptDrops(false);
    NativeControl = new TNativeControl{edit};
}

std::string TEdit::Text() const
{
    return As<QLineEdit>(*this).text().toStdString();
}

void TEdit::SetText(const std::string& value)
{
    As<QLineEdit>(*this).setText(QtText(value));
}

TButton::TButton(TWinControl* parent) : TControl(parent)
{
    auto* button = new QPushButton(ParentWidget(parent));
    // Enter clicks the focused button; no button is the window's default.
    button->setAutoDefault(true);
    button->setDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        if (OnClick)
            CallHandler([this] { OnClick(this); });
    });
    NativeControl = new TNativeControl{button};
}

std::string TButton::Caption() const
{
    return As<QPushButton>(*this).text().toStdString();
}

void TButton::SetCaption(const std::string& caption)
{
    As<QPushButton>(*this).setText(QtText(caption));
}

void TButton::Click()
{
    As<QPushButton>(*this).click();
}

bool TButton::IsDefault() const
{
    return As<QPushButton>(*this).isDefault();
}

void TButton::SetAccessibleName(const std::string& name)
{
    As<QPushButton>(*this).setAccessibleName(QtText(name));
}

void SetTabOrder(std::initializer_list<TControl*> controls)
{
    QWidget* previous = nullptr;
    for (TControl* control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, WidgetOf(*control));
        previous = WidgetOf(*control);
    }
}
