// A stand-in for the program's dialogs: answers from a script, records what was asked, and fails
// the test on any dialog the script did not expect.
#pragma once

#include "ui/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

enum class TDialogKind { MessageBox, Notice, OpenDialog };

// One dialog as the program asked for it. For the open dialog, Text is the filter and Caption the
// folder it starts in.
struct TDialogCall {
    TDialogKind Kind;
    TForm* Owner = nullptr;
    std::string Text;
    std::string Caption;
    unsigned Style = 0;

    bool operator==(const TDialogCall&) const = default;
};

// Installed for its lifetime. Every dialog takes the next answer of the script; one of another
// kind, or one past the end of the script, fails the test and is answered No or Cancel. Answers
// left over at the end fail the test too.
class TScriptedDialogs : public TDialogs {
public:
    TScriptedDialogs();
    ~TScriptedDialogs() override;
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    // The next message box is answered with button, after running beforeAnswer if given.
    void AnswerMessageBox(int button, std::function<void()> beforeAnswer = {});
    void AcceptNotice();
    void ChooseFile(std::string fileName);
    void CancelOpenDialog();

    int MessageBox(TForm* owner, const std::string& text, const std::string& caption,
                   unsigned style) override;
    void ShowMessage(const std::string& text, const std::string& caption, unsigned style) override;
    bool ExecuteOpenDialog(TForm* owner, const std::string& filter,
                           const std::string& initialFolder, std::string& fileName) override;

    std::vector<TDialogCall> Calls;

private:
    struct TAnswer {
        TDialogKind Kind;
        int Button = 0;
        bool Confirm = false;
        std::string FileName;
        std::function<void()> BeforeAnswer;
    };

    // The scripted answer for a dialog of that kind; false when the script did not expect it.
    bool Next(TDialogKind kind, const std::string& text, TAnswer& answer);

    std::deque<TAnswer> Script;
};
