/*
 * Queues answers in Script and hands them out in the order they were queued, to dialogs of the
 * matching kind. The three overrides share one path: record the call in Calls, ask Next for an
 * answer, then turn it into the return value. SetDialogs puts the object in place on construction
 * and is given null on destruction, so a test fills the script before it triggers a dialog.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

TScriptedDialogs::TScriptedDialogs()
{
    SetDialogs(this);
}

TScriptedDialogs::~TScriptedDialogs()
{
    SetDialogs(nullptr);
    EXPECT_TRUE(Script.empty()) << Script.size() << " scripted dialog(s) never shown";
}

void TScriptedDialogs::AnswerMessageBox(int button, std::function<void()> beforeAnswer)
{
    Script.push_back({TDialogKind::MessageBox, button, false, {}, std::move(beforeAnswer)});
}

void TScriptedDialogs::AcceptNotice()
{
    Script.push_back({TDialogKind::Notice, 0, false, {}, {}});
}

void TScriptedDialogs::ChooseFile(std::string fileName)
{
    Script.push_back({TDialogKind::OpenDialog, 0, true, std::move(fileName), {}});
}

void TScriptedDialogs::CancelOpenDialog()
{
    Script.push_back({TDialogKind::OpenDialog, 0, false, {}, {}});
}

bool TScriptedDialogs::Next(TDialogKind kind, const std::string& text, TAnswer& answer)
{
    // A dialog of another kind leaves the front answer queued, to serve a later dialog or count as
    // left over.
    if (Script.empty() || Script.front().Kind != kind) {
        ADD_FAILURE() << "unexpected dialog: " << text;
        return false;
    }
    // The answer leaves the queue before its callback runs, so a dialog opened inside the callback
    // takes the next one.
    answer = std::move(Script.front());
    Script.pop_front();
    if (answer.BeforeAnswer)
        answer.BeforeAnswer();
    return true;
}

int TScriptedDialogs::MessageBox(TForm* owner, const std::string& text, const std::string& caption,
                                 unsigned style)
{
    Calls.push_back({TDialogKind::MessageBox, owner, text, caption, style});
    TAnswer answer;
    // Without a scripted answer a Yes/No box gets No and a box of another type gets OK.
    if (!Next(TDialogKind::MessageBox, text, answer))
        return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    return answer.Button;
}

void TScriptedDialogs::ShowMessage(const std::string& text, const std::string& caption,
                                   unsigned style)
{
    Calls.push_back({TDialogKind::Notice, nullptr, text, caption, style});
    TAnswer answer;
    Next(TDialogKind::Notice, text, answer);
}

bool TScriptedDialogs::ExecuteOpenDialog(TForm* owner, const std::string& filter,
                                         const std::string& initialFolder, std::string& fileName)
{
    Calls.push_back({TDialogKind::OpenDialog, owner, filter, initialFolder, 0});
    TAnswer answer;
    if (!Next(TDialogKind::OpenDialog, filter, answer) || !answer.Confirm)
        return false;
    fileName = answer.FileName;
    return true;
}
