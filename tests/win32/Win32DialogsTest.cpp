// The real message boxes and open dialog of the Win32 front end, each read and answered from a
// helper thread while the test's thread runs it.
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/win32/Win32Native.h"

#include "DialogAnswer.h"
#include "TempDir.h"

#include "runtime/Exception.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The title expected where the caller passes none, as with the notice and a failure in a handler.
const std::string ApplicationName = OMBRELUNE_TEST_EXECUTABLE;

// What a message box showed, read while it was open.
struct TShownBox {
    std::string Text;
    std::string Title;
    bool HasIcon = false;
    std::vector<int> Buttons; // in z-order
    // Stays 0 when no visible button has the default style.
    int DefaultButton = 0;
    HWND Owner = nullptr;
    // In screen coordinates, so it can be compared with the screen's size.
    RECT Frame = {};
};

// Runs on the helper thread while the box's own message loop runs on the test's thread; that loop
// is what lets the messages sent here be answered.
TShownBox Read(HWND box)
{
    TShownBox shown;
    shown.Title = WindowText(box);
    shown.Owner = GetWindow(box, GW_OWNER);
    GetWindowRect(box, &shown.Frame);
    for (const TDialogPart& part : PartsOf(box)) {
        const bool visible = part.Style & WS_VISIBLE;
        if (lstrcmpiW(part.ClassName.c_str(), L"Button") == 0 && visible) {
            shown.Buttons.push_back(part.Id);
            // The button type is a number in the low bits, not a flag, so it is masked and
            // compared whole. BS_AUTOCHECKBOX, for example, is 3 and contains the bit of
            // BS_DEFPUSHBUTTON, which is 1.
            if ((part.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                shown.DefaultButton = part.Id;
        } else if (lstrcmpiW(part.ClassName.c_str(), L"Static") == 0) {
            // An icon counts when its control is visible and really holds one. Of the other static
            // controls, the last with any text gives the box's text.
            if ((part.Style & SS_TYPEMASK) == SS_ICON)
                shown.HasIcon =
                    shown.HasIcon || (visible && SendMessageW(part.Handle, STM_GETICON, 0, 0));
            else if (!part.Text.empty())
                shown.Text = part.Text;
        }
    }
    return shown;
}

// Runs show while the helper thread reads the box it opens and presses button.
TShownBox ShowAndAnswer(const std::function<void()>& show, const std::function<void(HWND)>& close)
{
    TShownBox shown;
    // The watch has to start before show, which does not return until the box is closed.
    TDialogAnswer answer([&](HWND box) {
        shown = Read(box);
        close(box);
    });
    show();
    // Answered joins the helper thread, so its writes to shown are complete before the copy is
    // returned.
    EXPECT_TRUE(answer.Answered());
    return shown;
}

class Win32DialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Owner.SetClientSize(300, 200);
        Owner.SetCaption("Owner");
        Owner.Show();
    }

    TForm Owner;
};

TEST_F(Win32DialogsTest, TheQuestionShowsTwoLinesAndAnswersTheButtonPressed)
{
    struct TRow {
        const char* Name;
        std::function<void(HWND)> Close;
        int Expected;
    };
    const TRow rows[] = {
        {"Yes", [](HWND box) { PressButton(box, IDYES); }, IDYES},
        {"No", [](HWND box) { PressButton(box, IDNO); }, IDNO},
        {"Enter takes the default",
         [](HWND box) {
             // The key goes through the box's message loop, where the dialog handling turns Enter
             // into a press of the default button, so this row also proves that the default works.
             PostMessageW(box, WM_KEYDOWN, VK_RETURN, 1);
             // The low bits hold a repeat count of 1; bit 30 says the key was down before and bit
             // 31 that it is being released.
             PostMessageW(box, WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
         },
         IDYES},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        int result = 0;
        const TShownBox shown = ShowAndAnswer(
            [&] {
                result = MessageBox(&Owner, "File out.s19 already exists\rDo you want rewrite it?",
                                    "Ombrelune", MB_YESNO | MB_ICONQUESTION);
            },
            row.Close);
        EXPECT_EQ(result, row.Expected);
        EXPECT_EQ(shown.Text, "File out.s19 already exists\rDo you want rewrite it?");
        EXPECT_EQ(shown.Title, "Ombrelune");
        EXPECT_TRUE(shown.HasIcon);
        // Buttons are compared in z-order, so this checks their order as well as which ones there
        // are.
        EXPECT_EQ(shown.Buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(shown.DefaultButton, IDYES);
        EXPECT_EQ(shown.Owner, HandleOf(Owner));
    }
}

TEST_F(Win32DialogsTest, TheErrorBoxShowsItsTextPlainlyWithOneOkButton)
{
    int result = 0;
    const TShownBox shown = ShowAndAnswer(
        [&] {
            result = MessageBox(&Owner, "File <b>fw</b>.hex is not exists", "Ombrelune",
                                MB_OK | MB_ICONERROR);
        },
        [](HWND box) { PressButton(box, IDOK); });
    EXPECT_EQ(result, IDOK);
    // The tags must come back as typed; a box that took its text for markup would lose them.
    EXPECT_EQ(shown.Text, "File <b>fw</b>.hex is not exists");
    EXPECT_TRUE(shown.HasIcon);
    EXPECT_EQ(shown.Buttons, std::vector<int>{IDOK});
    EXPECT_EQ(shown.Owner, HandleOf(Owner));
}

TEST_F(Win32DialogsTest, TheNoticeIsCentredOnTheScreenTitledWithTheApplication)
{
    // Moves the owner to the top left corner, so that a box centred on its owner would fail the
    // checks below.
    SetWindowPos(HandleOf(Owner), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const TShownBox shown =
        ShowAndAnswer([] { ShowMessage("Done"); }, [](HWND box) { PressButton(box, IDOK); });
    EXPECT_EQ(shown.Text, "Done");
    EXPECT_EQ(shown.Title, ApplicationName);
    EXPECT_EQ(ApplicationTitle(), ApplicationName);
    EXPECT_FALSE(shown.HasIcon);
    EXPECT_EQ(shown.Buttons, std::vector<int>{IDOK});
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Left plus right is twice the box's centre, which equals the screen's width when centred. On
    // a screen 1920 wide, a box from 810 to 1110 gives 1920; a difference of 2 allows the centre
    // to be one pixel off.
    EXPECT_LE(std::abs(shown.Frame.left + shown.Frame.right - screenWidth), 2) << shown.Frame.left;
    EXPECT_LE(std::abs(shown.Frame.top + shown.Frame.bottom - screenHeight), 2) << shown.Frame.top;
}

// Every box gives the keyboard back: once it is closed, the main window is active again and the
// control that had the focus has it, so the next keys go where they went before the box. Each box
// is owned by the main window, the notice too, which stays centred on the screen.
TEST_F(Win32DialogsTest, EveryBoxGivesTheKeyboardBackToTheWindow)
{
    TEdit edit(&Owner);
    TButton button(&Owner);
    button.SetPosition(0, 40);
    // The destructor puts the old main form back even when an ASSERT leaves the test early, so no
    // later test finds a pointer to this test's Owner.
    struct TRestoreMainForm {
        TForm* Saved = Application->MainForm;
        ~TRestoreMainForm() { Application->MainForm = Saved; }
    } restoreMainForm;
    // ShowMessage is given no owner, so the main form has to be set for the notice to belong to
    // Owner.
    Application->MainForm = &Owner;
    SetWindowPos(HandleOf(Owner), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const struct {
        const char* Name;
        std::function<void()> Show;
        bool CentredOnScreen;
    } boxes[] = {
        {"the notice", [] { ShowMessage("Done"); }, true},
        {"the question",
         [this] {
             MessageBox(&Owner, "File out.s19 already exists\rDo you want rewrite it?", "Ombrelune",
                        MB_YESNO | MB_ICONQUESTION);
         },
         false},
        {"an error box",
         [this] {
             MessageBox(&Owner, "File fw.hex is not exists", "Ombrelune", MB_OK | MB_ICONERROR);
         },
         false},
    };
    for (const auto& box : boxes) {
        // Two different controls take turns, so a box that put the focus on one fixed control
        // would fail for the other.
        for (TControl* focused : {static_cast<TControl*>(&button), static_cast<TControl*>(&edit)}) {
            SCOPED_TRACE(std::string(box.Name) +
                         (focused == &edit ? ", the edit box" : ", the button"));
            focused->SetFocus();
            // Without the focus in place beforehand, the check after the box would prove nothing,
            // so the test stops here.
            ASSERT_EQ(GetFocus(), HandleOf(*focused));
            const TShownBox shown = ShowAndAnswer(box.Show, [](HWND shownBox) {
                // Enter presses whichever button is the default: OK on the notice and the error
                // box, Yes on the question.
                PostMessageW(shownBox, WM_KEYDOWN, VK_RETURN, 1);
                PostMessageW(shownBox, WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
            });
            EXPECT_EQ(shown.Owner, HandleOf(Owner));
            if (box.CentredOnScreen) {
                const RECT& frame = shown.Frame;
                EXPECT_LE(std::abs(frame.left + frame.right - GetSystemMetrics(SM_CXSCREEN)), 2);
                EXPECT_LE(std::abs(frame.top + frame.bottom - GetSystemMetrics(SM_CYSCREEN)), 2);
            }
            // Both calls report on the calling thread's own windows, which is why they are made
            // here and not in the callback on the helper thread.
            EXPECT_EQ(GetActiveWindow(), HandleOf(Owner));
            EXPECT_EQ(GetFocus(), HandleOf(*focused));
        }
    }
}

TEST_F(Win32DialogsTest, AFailureInAHandlerIsShownAndTheWindowCarriesOn)
{
    TButton button(&Owner);
    int clicks = 0;
    button.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &button);
        // The first click throws and later ones return normally, which lets the second click show
        // that the handler still runs.
        if (++clicks == 1) {
            EConvertError error("'$' is not a valid integer value");
            error.FileName = "fw.s19";
            error.Line = 12;
            throw error;
        }
    };
    const TShownBox shown =
        ShowAndAnswer([&] { button.Click(); }, [](HWND box) { PressButton(box, IDOK); });
    // The exception's message comes first, then a new line built from its FileName and Line.
    EXPECT_EQ(shown.Text, "'$' is not a valid integer value\nIn \"fw.s19\", line 12.");
    EXPECT_EQ(shown.Title, ApplicationName);
    EXPECT_TRUE(shown.HasIcon);
    EXPECT_EQ(shown.Buttons, std::vector<int>{IDOK});

    // No helper thread is watching now, so this click must not open a box: nothing would answer
    // it.
    button.Click();
    EXPECT_EQ(clicks, 2);
}

// The open dialog's parts the tests work with: the list of file types and the file name box.
constexpr int FileTypeList = 0x470; // cmb1
constexpr int FileNameBox = 0x47C;  // cmb13
constexpr int FileNameEdit = 0x480; // edt1

// The name is typed into the plain edit box when the dialog shows one, and otherwise into the
// combo box. The visibility test matters because an edit box may exist without being shown.
HWND FileNameControl(HWND dialog)
{
    if (HWND edit = GetDlgItem(dialog, FileNameEdit); edit && IsWindowVisible(edit))
        return edit;
    return GetDlgItem(dialog, FileNameBox);
}

std::string SelectedFileType(HWND dialog)
{
    HWND types = GetDlgItem(dialog, FileTypeList);
    const LRESULT index = SendMessageW(types, CB_GETCURSEL, 0, 0);
    // The length leaves out the closing null that CB_GETLBTEXT also writes, hence one more. "Intel
    // HEX (*.hex)" has 17 characters, so the buffer holds 18 and the resize below cuts it back to
    // 17.
    std::wstring text(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, index, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(types, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
    // The text shown in the closed list is preferred; the entry read by index serves when that is
    // empty. Its characters are narrowed one by one, which is enough for the ASCII filter names
    // used here.
    return WindowText(types).empty() ? std::string(text.begin(), text.end()) : WindowText(types);
}

TEST_F(Win32DialogsTest, TheOpenDialogShowsItsFilterAndTakesANameForNoFile)
{
    TTempDir dir;
    // Neither the file nor its folder is created, so the dialog must hand back a typed name
    // without asking that it exist.
    const std::string typed = dir.File("no-folder\\new.hex");
    TOpenDialog dialog(&Owner);
    // The bar parts the name shown from its pattern; one such pair makes one entry in the list,
    // hence the count of 1 below.
    dialog.Filter = "Intel HEX (*.hex)|*hex";
    std::string fileType;
    int typeCount = 0;
    HWND owner = nullptr;
    TDialogAnswer answer([&](HWND shown) {
        owner = GetWindow(shown, GW_OWNER);
        fileType = SelectedFileType(shown);
        typeCount = static_cast<int>(SendDlgItemMessageW(shown, FileTypeList, CB_GETCOUNT, 0, 0));
        SetWindowTextW(FileNameControl(shown), WideText(typed).c_str());
        PressButton(shown, IDOK);
    });
    const bool confirmed = dialog.Execute();
    // Checked before the captured values, since the join inside it ends the helper thread that
    // writes them.
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, typed);
    EXPECT_EQ(fileType, "Intel HEX (*.hex)");
    EXPECT_EQ(typeCount, 1);
    EXPECT_EQ(owner, HandleOf(Owner));
}

TEST_F(Win32DialogsTest, ACancelledOpenDialogChangesNothing)
{
    TOpenDialog dialog(&Owner);
    // Semicolons part patterns within a single type, so both endings belong to one entry, shown
    // under the name before the bar.
    dialog.Filter = "Motorola SRec (*.srec;*.s19)|*.srec;*.s19";
    // A name set beforehand makes any write on Cancel visible, even one that only emptied it.
    dialog.FileName = "unchanged";
    std::string fileType;
    TDialogAnswer answer([&](HWND shown) {
        fileType = SelectedFileType(shown);
        PressButton(shown, IDCANCEL);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(dialog.FileName, "unchanged");
    EXPECT_EQ(fileType, "Motorola SRec (*.srec;*.s19)");
}

} // namespace
