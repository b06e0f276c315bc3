#include "ui/Application.h"

#include "runtime/Exception.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

#include <stdexcept>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : Platform(argc, argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    Forms.clear();
    Application = nullptr;
}

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    if (!MainForm)
        MainForm = form.get();
    Forms.push_back(std::move(form));
}

int TApplication::Run()
{
    if (MainForm)
        MainForm->show();
    return QApplication::exec();
}

std::string ApplicationTitle()
{
    return QCoreApplication::applicationName().toStdString();
}

std::string ExceptionText(const std::exception& error)
{
    std::string text = error.what();
    const auto* convertError = dynamic_cast<const EConvertError*>(&error);
    if (convertError && !convertError->FileName.empty() && convertError->Line > 0)
        text += "\nIn \"" + convertError->FileName + "\", line " +
                std::to_string(convertError->Line) + ".";
    return text;
}

void ShowException(const std::exception& error)
{
    QWidget* owner =
        Application && Application->MainForm ? Application->MainForm : QApplication::activeWindow();
    MessageBox(owner, ExceptionText(error), ApplicationTitle(), MB_OK | MB_ICONERROR);
}

void CallHandler(const std::function<void()>& handler) noexcept
{
    try {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowException(std::runtime_error("Unknown failure"));
        }
    } catch (...) {
        // The error box itself failed (no memory left to show it): nothing more can be said,
        // and a failure must never cross the platform's event loop.
    }
}
