// The application object: start-up, the message loop and the top-level failure handler.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

// Owns the platform's application and every form made with CreateForm. The first form made is
// the main window: Run shows it and returns when it is closed. There is one at a time, reachable
// as Application.
class TApplication {
public:
    TApplication(int& argc, char** argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Makes a form of the given class and points reference at it.
    template <typename TFormClass> void CreateForm(TFormClass*& reference)
    {
        auto form = std::make_unique<TFormClass>();
        reference = form.get();
        Adopt(std::move(form));
    }
    // Shows the main window and runs the message loop until that window closes; answers the
    // loop's exit code.
    int Run();

    TForm* MainForm = nullptr;

private:
    void Adopt(std::unique_ptr<TForm> form);

    QApplication Platform;
    std::vector<std::unique_ptr<TForm>> Forms;
};

extern TApplication* Application;

// The application's title: the executable's file name, as the platform derives it. The program
// never sets it.
std::string ApplicationTitle();

// Calls an event handler. A failure that escapes it goes no further than here: it is shown by
// ShowException and the program carries on. Every handler the controls call passes through this.
void CallHandler(const std::function<void()>& handler) noexcept;

// The top-level error box: the failure's own message, titled with the application's title, with
// an OK button and the error icon. A conversion error that knows its file and line names them
// on a second line: In "fw.s19", line 12.
void ShowException(const std::exception& error);

// The text that ShowException shows for a failure.
std::string ExceptionText(const std::exception& error);
