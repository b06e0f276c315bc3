// The application object: start-up and the message loop.
#pragma once

#include "ui/Controls.h"

#include <memory>
#include <string>
#include <vector>

// What the front end keeps of the application: a class of the front end's own, derived from this.
struct TNativeApplication {
    virtual ~TNativeApplication() = default;
};

// Owns the front end's application and every form made with CreateForm. The first form made is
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
    // Handles every event that is waiting, then returns.
    void ProcessMessages();

    TForm* MainForm = nullptr;

private:
    void Adopt(std::unique_ptr<TForm> form);

    std::unique_ptr<TNativeApplication> Native;
    std::vector<std::unique_ptr<TForm>> Forms;
};

// What the front end provides to the application object: its own application (made before any
// form, freed after the last), and the message loop that Run runs until the main window closes,
// answering the loop's exit code.
std::unique_ptr<TNativeApplication> NewNativeApplication(int& argc, char** argv);
int RunMessageLoop();

extern TApplication* Application;

// The application's title: the executable's file name without its extension, as the platform
// derives it. The program never sets it.
std::string ApplicationTitle();
