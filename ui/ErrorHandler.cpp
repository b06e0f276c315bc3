#include "ui/ErrorHandler.h"

#include "runtime/Exception.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <stdexcept>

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
    TForm* owner = Application ? Application->MainForm : nullptr;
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
