// What only the Win32 front end can show of the window: the system's own window classes and
// styles, the font the system resolved, labels sized to their text, the Tab order of the dialog
// manager and the real Tab key, which windows take dropped files, and how the system's
// accessibility finds the names a screen reader announces.
#include "app/Main.h"
#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <oleacc.h>
#include <wrl/client.h>

#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

DWORD ExtendedStyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
}

class Win32WindowTest : public testing::Test {
protected:
    void TearDown() override { Form.Hide(); }

    std::vector<TControl*> TabOrder() const
    {
        return {Form.edInputFileHex, Form.edOutputFileSRec, Form.btConvertHex,
                Form.btOpenFileHex,  Form.edInputFileSRec,  Form.edOutputFileHex,
                Form.btConvertSRec,  Form.btOpenSRecFile};
    }

    TfmMain Form;
    HWND Window = HandleOf(Form);
};

TEST_F(Win32WindowTest, TheFrameIsAFixedDialogFrameCentredOnTheScreen)
{
    const DWORD style = StyleOf(Window);
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(ExtendedStyleOf(Window) & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(GetClassLongPtrW(Window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    RECT client = {};
    GetClientRect(Window, &client);
    EXPECT_EQ(client.right, 455);
    EXPECT_EQ(client.bottom, 392);

    Form.Show();
    RECT frame = {};
    GetWindowRect(Window, &frame);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_LE(std::abs(frame.left + frame.right - screenWidth), 1) << frame.left;
    EXPECT_LE(std::abs(frame.top + frame.bottom - screenHeight), 1) << frame.top;
    EXPECT_TRUE(IsWindowVisible(Window));
    EXPECT_EQ(GetFocus(), HandleOf(*Form.edInputFileHex)) << "the first control has the focus";
}

TEST_F(Win32WindowTest, ControlsAreTheSystemsOwnWithTheWindowsFont)
{
    struct TRow {
        TControl* Control;
        const wchar_t* ClassName;
        DWORD Type;     // the style bits of its kind
        DWORD TypeMask; // where those bits are
        bool TabStop;
    };
    const DWORD buttonType = BS_TYPEMASK;
    const TRow rows[] = {
        {Form.GroupBox1, L"Button", BS_GROUPBOX, buttonType, false},
        {Form.GroupBox2, L"Button", BS_GROUPBOX, buttonType, false},
        {Form.Label1, L"Static", SS_LEFT, SS_TYPEMASK, false},
        {Form.Label4, L"Static", SS_LEFT, SS_TYPEMASK, false},
        {Form.edInputFileHex, L"Edit", 0, 0, true},
        {Form.edOutputFileHex, L"Edit", 0, 0, true},
        {Form.btConvertHex, L"Button", BS_PUSHBUTTON, buttonType, true},
        {Form.btOpenSRecFile, L"Button", BS_PUSHBUTTON, buttonType, true},
    };
    for (const TRow& row : rows) {
        HWND window = HandleOf(*row.Control);
        SCOPED_TRACE(WindowText(window));
        EXPECT_EQ(lstrcmpiW(ClassOf(window).c_str(), row.ClassName), 0);
        EXPECT_EQ(StyleOf(window) & row.TypeMask, row.Type);
        EXPECT_EQ((StyleOf(window) & WS_TABSTOP) != 0, row.TabStop);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)),
                  WindowFontHandle());
    }

    // "MS Sans Serif" at a character height of 13 pixels, and the system has it: the face
    // selected into a device context is that one, not a substitute.
    LOGFONTW font = {};
    ASSERT_TRUE(GetObjectW(WindowFontHandle(), sizeof font, &font));
    EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    HDC context = GetDC(Window);
    const HGDIOBJ previous = SelectObject(context, WindowFontHandle());
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(context, LF_FACESIZE, face);
    SelectObject(context, previous);
    ReleaseDC(Window, context);
    EXPECT_EQ(std::wstring(face), L"MS Sans Serif");
}

TEST_F(Win32WindowTest, LabelsSizeThemselvesToTheirText)
{
    HDC context = GetDC(Window);
    const HGDIOBJ previous = SelectObject(context, WindowFontHandle());
    for (const TLabel* label : {Form.Label1, Form.Label2, Form.Label3, Form.Label4}) {
        SCOPED_TRACE(label->Caption());
        const std::wstring text = WideText(label->Caption());
        SIZE size = {};
        GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_EQ(label->BoundsRect().Width, size.cx);
        EXPECT_EQ(label->BoundsRect().Height, size.cy);
    }
    SelectObject(context, previous);
    ReleaseDC(Window, context);
}

TEST_F(Win32WindowTest, TheDialogManagersTabOrderVisitsEachPanelUpperPanelFirst)
{
    std::vector<HWND> expected;
    for (const TControl* control : TabOrder())
        expected.push_back(HandleOf(*control));

    std::vector<HWND> order;
    HWND next = nullptr;
    for (std::size_t step = 0; step < expected.size(); ++step) {
        next = GetNextDlgTabItem(Window, next, FALSE);
        order.push_back(next);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(GetNextDlgTabItem(Window, next, FALSE), expected.front()) << "Tab wraps around";
    EXPECT_EQ(GetNextDlgTabItem(Window, expected.front(), TRUE), expected.back());
}

TEST_F(Win32WindowTest, TheTabKeyMovesTheFocusThroughTheMessageLoop)
{
    Form.Show();
    Form.edInputFileHex->SetFocus();
    std::vector<HWND> visited;
    for (int step = 0; step < 8; ++step) {
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, VK_TAB, 1);
        PostMessageW(focus, WM_KEYUP, VK_TAB, 1 | (1u << 30) | (1u << 31));
        Application->ProcessMessages();
        visited.push_back(GetFocus());
    }
    std::vector<HWND> expected;
    for (const TControl* control : TabOrder())
        expected.push_back(HandleOf(*control));
    expected.push_back(expected.front());
    expected.erase(expected.begin());
    EXPECT_EQ(visited, expected);
}

// The system names an edit box after the static text right before it in its parent's z-order,
// and a screen reader announces that name: each label stands right before its own box, while the
// Tab order stays as it was.
TEST_F(Win32WindowTest, EachLabelStandsRightBeforeItsBoxInTheZOrder)
{
    const std::pair<const TLabel*, const TEdit*> rows[] = {
        {Form.Label1, Form.edInputFileHex},
        {Form.Label2, Form.edOutputFileSRec},
        {Form.Label3, Form.edInputFileSRec},
        {Form.Label4, Form.edOutputFileHex},
    };
    for (const auto& [label, box] : rows) {
        SCOPED_TRACE(label->Caption());
        EXPECT_EQ(GetWindow(HandleOf(*box), GW_HWNDPREV), HandleOf(*label));
    }
}

// Labels named before the Tab order is set stay right before their boxes when the order moves
// the boxes, and the order stays the one asked for.
TEST(Win32LabelTest, ATabOrderSetAfterTheLabelsKeepsEachLabelBeforeItsBox)
{
    TForm form;
    auto* panel = new TGroupBox(&form);
    auto* labelA = new TLabel(panel);
    labelA->SetCaption("A:");
    auto* labelB = new TLabel(panel);
    labelB->SetCaption("B:");
    auto* boxA = new TEdit(panel);
    auto* boxB = new TEdit(panel);
    labelA->SetFocusControl(boxA);
    labelB->SetFocusControl(boxB);
    SetTabOrder({boxB, boxA});

    EXPECT_EQ(GetWindow(HandleOf(*boxA), GW_HWNDPREV), HandleOf(*labelA));
    EXPECT_EQ(GetWindow(HandleOf(*boxB), GW_HWNDPREV), HandleOf(*labelB));
    EXPECT_EQ(AccessibleName(*boxA), "A:");
    EXPECT_EQ(AccessibleName(*boxB), "B:");
    HWND first = GetNextDlgTabItem(HandleOf(form), nullptr, FALSE);
    EXPECT_EQ(first, HandleOf(*boxB));
    EXPECT_EQ(GetNextDlgTabItem(HandleOf(form), first, FALSE), HandleOf(*boxA));
}

ComPtr<IAccessible> AccessibleOf(HWND window)
{
    ComPtr<IAccessible> accessible;
    EXPECT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                         __uuidof(IAccessible), &accessible),
              S_OK);
    return accessible;
}

VARIANT Self()
{
    VARIANT self = {};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// A button named by the program is announced by that name, and is otherwise what the system makes
// of it: the same role and state, focus included, and the object leads back to its window.
TEST_F(Win32WindowTest, ANamedButtonIsTheSystemsOwnObjectUnderItsName)
{
    Form.Show();
    for (TButton* button : {Form.btOpenFileHex, Form.btConvertSRec}) {
        SCOPED_TRACE(button->Caption());
        HWND window = HandleOf(*button);
        button->SetFocus();
        const ComPtr<IAccessible> named = AccessibleOf(window);
        ComPtr<IAccessible> standard;
        ASSERT_EQ(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), &standard),
                  S_OK);
        ASSERT_TRUE(named && standard);

        VARIANT namedRole = {};
        VARIANT standardRole = {};
        EXPECT_EQ(named->get_accRole(Self(), &namedRole), S_OK);
        EXPECT_EQ(standard->get_accRole(Self(), &standardRole), S_OK);
        EXPECT_EQ(namedRole.lVal, standardRole.lVal);
        VARIANT namedState = {};
        VARIANT standardState = {};
        EXPECT_EQ(named->get_accState(Self(), &namedState), S_OK);
        EXPECT_EQ(standard->get_accState(Self(), &standardState), S_OK);
        EXPECT_EQ(namedState.lVal, standardState.lVal);
        EXPECT_TRUE(namedState.lVal & STATE_SYSTEM_FOCUSED);

        HWND found = nullptr;
        EXPECT_EQ(WindowFromAccessibleObject(named.Get(), &found), S_OK);
        EXPECT_EQ(found, window);
    }

    // Named again, it takes the new name.
    Form.btOpenFileHex->SetAccessibleName("Browse");
    EXPECT_EQ(AccessibleName(*Form.btOpenFileHex), "Browse");
    EXPECT_EQ(Form.btOpenFileHex->Caption(), "...");
}

TEST_F(Win32WindowTest, OnlyThePanelsTakeDroppedFiles)
{
    for (const TControl* panel :
         {static_cast<TControl*>(Form.GroupBox1), static_cast<TControl*>(Form.GroupBox2)})
        EXPECT_TRUE(ExtendedStyleOf(HandleOf(*panel)) & WS_EX_ACCEPTFILES);
    EXPECT_FALSE(ExtendedStyleOf(Window) & WS_EX_ACCEPTFILES);
    for (const TControl* control : TabOrder())
        EXPECT_FALSE(ExtendedStyleOf(HandleOf(*control)) & WS_EX_ACCEPTFILES);
}

} // namespace
