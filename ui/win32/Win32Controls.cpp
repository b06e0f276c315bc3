#include "ui/Application.h"
#include "ui/ErrorHandler.h"
#include "ui/win32/Win32Native.h"

#include "runtime/WindowsText.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

const wchar_t FormClassName[] = L"OmbreluneForm";
// Marks a form that has been shown, and so placed, once.
const wchar_t PlacedProperty[] = L"OmbrelunePlaced";
// The control of a form that had the focus when the form was last deactivated.
const wchar_t FocusProperty[] = L"OmbreluneFocus";

// Child windows get identifiers from here on, clear of IDOK and IDCANCEL, which the dialog
// manager sends for Enter and Escape.
int NextControlId = 100;

TControl* ControlOf(HWND window)
{
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A notification from a control to its parent: a button's click calls its OnClick, an edit box's
// loss of the focus its OnExit.
void ControlCommand(HWND control, WORD code)
{
    if (!control)
        return;
    if (code == BN_CLICKED) {
        auto* button = dynamic_cast<TButton*>(ControlOf(control));
        if (button && button->OnClick)
            CallHandler([button] { button->OnClick(button); });
    } else if (code == EN_KILLFOCUS) {
        auto* edit = dynamic_cast<TEdit*>(ControlOf(control));
        if (edit && edit->OnExit)
            CallHandler([edit] { edit->OnExit(edit); });
    }
}

// Labels and group box captions stand on the button-face colour of the window.
LRESULT ButtonFaceColours(HDC context)
{
    SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// A form is an ordinary window, not a dialog: on activation the system's default gives the focus
// to the form itself, where typing and Tab go nowhere. So a form does what the dialog manager does
// for dialogs: it notes the control that has the focus when it loses activation (to a message box,
// the open dialog or another program) and gives it the focus back when it is activated again, on
// Windows as under Wine. Answers true when the activation is handled.
bool KeepFocusAcrossActivation(HWND window, WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus))
            SetPropW(window, FocusProperty, focus);
        return false;
    }
    const auto saved = static_cast<HWND>(GetPropW(window, FocusProperty));
    if (HIWORD(wParam) || !saved || !IsWindow(saved) || !IsChild(window, saved) ||
        !IsWindowVisible(saved) || !IsWindowEnabled(saved))
        return false;
    SetFocus(saved);
    return true;
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (KeepFocusAcrossActivation(window, wParam))
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_COMMAND:
        // Commands without a control come from the dialog manager for Enter and Escape: the
        // window has no default and no cancel button, so they do nothing.
        if (lParam)
            ControlCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return ButtonFaceColours(reinterpret_cast<HDC>(wParam));
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(WindowFontHandle());
    case WM_SETCURSOR:
        if (SetBusyCursor(window))
            return TRUE;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE:
        // While work runs for the form, closing it cancels the work, and the close comes after.
        if (InterceptBusyClose(window))
            return 0;
        // The form lives on until its object goes; closing the main window ends the loop.
        ShowWindow(window, SW_HIDE);
        if (Application && Application->MainForm && HandleOf(*Application->MainForm) == window)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The group box is a real BS_GROUPBOX button that holds the panel's controls: it passes their
// clicks and colour requests on, takes dropped files, and is solid to the mouse so that a drop
// anywhere on the panel reaches it.
LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR data)
{
    auto* box = reinterpret_cast<TGroupBox*>(data);
    switch (message) {
    case WM_COMMAND:
        if (lParam)
            ControlCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return ButtonFaceColours(reinterpret_cast<HDC>(wParam));
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_ERASEBKGND: {
        // A group box draws only its frame and caption: the panel's face is painted here.
        RECT client = {};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_DROPFILES: {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        std::string fileName;
        if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
            std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
            path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (!path.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
                !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                fileName = Utf8FromWide(path);
        }
        DragFinish(drop);
        if (!fileName.empty() && box->OnDropFile)
            CallHandler([box, &fileName] { box->OnDropFile(box, fileName); });
        return 0;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, GroupBoxProc, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void RegisterFormClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = FormProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        // The program's icon, where the executable has one.
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = FormClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// Makes a child window of a system class for control, in its parent, with the window's font.
HWND MakeChild(TControl& control, const TWinControl* parent, const wchar_t* className, DWORD style,
               DWORD extendedStyle)
{
    HWND window = CreateWindowExW(extendedStyle, className, L"", WS_CHILD | WS_VISIBLE | style, 0,
                                  0, 0, 0, parent ? HandleOf(*parent) : nullptr,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId++)),
                                  GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFontHandle()), FALSE);
    return window;
}

// Sizes a label to its text in its font.
void FitToText(HWND window)
{
    const std::wstring text = WideText(WindowText(window));
    HDC context = GetDC(window);
    const HGDIOBJ previous = SelectObject(context, WindowFontHandle());
    SIZE size = {};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(context, previous);
    ReleaseDC(window, context);
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts the label that names control, if it has one, right before it in its parent's z-order.
// The system names a control without a caption of its own, such as an edit box, after the static
// text before it in the z-order, and screen readers announce that name. Labels take no Tab stop,
// so moving them leaves the Tab order as it is.
void KeepLabelBefore(const TControl& control)
{
    const TWinControl* parent = control.Parent();
    if (!parent)
        return;
    for (const TControl* sibling : parent->Controls()) {
        const auto* label = dynamic_cast<const TLabel*>(sibling);
        if (!label || label->FocusControl() != &control)
            continue;
        HWND before = GetWindow(HandleOf(control), GW_HWNDPREV);
        if (before != HandleOf(*label))
            SetWindowPos(HandleOf(*label), before ? before : HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

DWORD ExtendedStyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
}

// A control's caption, or an edit box's text: the text of its window, in UTF-8.
std::string TextOf(const TControl& control)
{
    return WindowText(HandleOf(control));
}

void SetTextOf(const TControl& control, const std::string& text)
{
    SetWindowTextW(HandleOf(control), WideText(text).c_str());
}

} // namespace

HWND HandleOf(const TForm* form)
{
    return form ? HandleOf(*form) : nullptr;
}

std::wstring WideText(const std::string& utf8)
{
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string WindowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}

int SystemDpi()
{
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int perInch = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return perInch > 0 ? perInch : 96;
    }();
    return dpi;
}

int Scaled(int pixels)
{
    return MulDiv(pixels, SystemDpi(), 96);
}

int Unscaled(int pixels)
{
    return MulDiv(pixels, 96, SystemDpi());
}

HFONT WindowFontHandle()
{
    static const HFONT font = [] {
        const TFont wanted = WindowFont();
        return CreateFontW(-Scaled(wanted.Height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           WideText(wanted.Name).c_str());
    }();
    return font;
}

bool IsFormWindow(HWND window)
{
    wchar_t className[64] = {};
    return window && GetClassNameW(window, className, 64) &&
           lstrcmpW(className, FormClassName) == 0;
}

bool PreTranslateFormMessage(MSG& message)
{
    HWND form = GetAncestor(message.hwnd, GA_ROOT);
    if (!IsFormWindow(form))
        return false;
    if (message.message == WM_KEYDOWN &&
        (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
        // Enter presses the focused push button and nothing else; Escape does nothing.
        HWND focus = GetFocus();
        if (message.wParam == VK_RETURN && focus && IsChild(form, focus)) {
            if (auto* button = dynamic_cast<TButton*>(ControlOf(focus)))
                button->Click();
        }
        return true;
    }
    return IsDialogMessageW(form, &message) != FALSE;
}

void DestroyNative(TNativeControl* native)
{
    if (native && IsWindow(native->Handle)) {
        RemovePropW(native->Handle, PlacedProperty);
        RemovePropW(native->Handle, FocusProperty);
        DestroyWindow(native->Handle);
    }
    delete native;
}

TRect TControl::BoundsRect() const
{
    RECT bounds = {};
    GetWindowRect(HandleOf(*this), &bounds);
    if (Parent())
        MapWindowPoints(HWND_DESKTOP, HandleOf(*Parent()), reinterpret_cast<POINT*>(&bounds), 2);
    return {bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    MoveWindow(HandleOf(*this), Scaled(left), Scaled(top), Scaled(width), Scaled(height), TRUE);
}

void TControl::SetPosition(int left, int top)
{
    SetWindowPos(HandleOf(*this), nullptr, Scaled(left), Scaled(top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TFont TControl::Font() const
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(HandleOf(*this), WM_GETFONT, 0, 0));
    LOGFONTW description = {};
    if (!font || !GetObjectW(font, sizeof description, &description))
        return {};
    return {Utf8FromWide(description.lfFaceName),
            Unscaled(description.lfHeight < 0 ? -description.lfHeight : description.lfHeight),
            description.lfWeight >= FW_BOLD,
            description.lfItalic != 0,
            description.lfUnderline != 0,
            description.lfStrikeOut != 0};
}

bool TControl::TabStop() const
{
    return (StyleOf(HandleOf(*this)) & WS_TABSTOP) != 0;
}

bool TControl::Focused() const
{
    return GetFocus() == HandleOf(*this);
}

bool TControl::Enabled() const
{
    return IsWindowEnabled(HandleOf(*this)) != FALSE;
}

void TControl::SetFocus()
{
    ::SetFocus(HandleOf(*this));
}

TForm::TForm() : TWinControl(nullptr)
{
    RegisterFormClass();
    HWND window =
        CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, FormClassName, L"",
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CW_USEDEFAULT,
                        CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    NativeControl = new TNativeControl{window};
}

std::string TForm::Caption() const
{
    return TextOf(*this);
}

void TForm::SetCaption(const std::string& caption)
{
    SetTextOf(*this, caption);
}

void TForm::SetClientSize(int width, int height)
{
    HWND window = HandleOf(*this);
    RECT frame = {0, 0, Scaled(width), Scaled(height)};
    AdjustWindowRectEx(&frame, StyleOf(window), FALSE, ExtendedStyleOf(window));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TPoint TForm::ClientSize() const
{
    RECT client = {};
    GetClientRect(HandleOf(*this), &client);
    return {client.right, client.bottom};
}

void TForm::Show()
{
    HWND window = HandleOf(*this);
    // Centred on the screen the first time it is shown; after that the user places it.
    if (!GetPropW(window, PlacedProperty)) {
        SetPropW(window, PlacedProperty, reinterpret_cast<HANDLE>(1));
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT frame = {};
        GetWindowRect(window, &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        const RECT& screen = monitor.rcMonitor;
        SetWindowPos(window, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                     screen.top + (screen.bottom - screen.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    // As in a dialog, the first control in the Tab order has the focus.
    HWND focus = GetFocus();
    if (!focus || !IsChild(window, focus)) {
        if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE))
            ::SetFocus(first);
    }
}

void TForm::Hide()
{
    ShowWindow(HandleOf(*this), SW_HIDE);
}

bool TForm::Visible() const
{
    return IsWindowVisible(HandleOf(*this)) != FALSE;
}

void TForm::Close()
{
    PostMessageW(HandleOf(*this), WM_CLOSE, 0, 0);
}

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent)
{
    HWND window = MakeChild(*this, parent, L"BUTTON",
                            BS_GROUPBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    DragAcceptFiles(window, TRUE);
    SetWindowSubclass(window, GroupBoxProc, 1, reinterpret_cast<DWORD_PTR>(this));
    NativeControl = new TNativeControl{window};
}

std::string TGroupBox::Caption() const
{
    return TextOf(*this);
}

void TGroupBox::SetCaption(const std::string& caption)
{
    SetTextOf(*this, caption);
}

TLabel::TLabel(TWinControl* parent) : TControl(parent)
{
    NativeControl =
        new TNativeControl{MakeChild(*this, parent, L"STATIC", SS_LEFT | SS_NOPREFIX, 0)};
}

std::string TLabel::Caption() const
{
    return TextOf(*this);
}

void TLabel::SetCaption(const std::string& caption)
{
    SetTextOf(*this, caption);
    FitToText(HandleOf(*this));
}

void TLabel::SetFocusControl(TControl* control)
{
    Named = control;
    if (control)
        KeepLabelBefore(*control);
}

TEdit::TEdit(TWinControl* parent) : TControl(parent)
{
    NativeControl = new TNativeControl{
        MakeChild(*this, parent, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)};
}

std::string TEdit::Text() const
{
    return TextOf(*this);
}

void TEdit::SetText(const std::string& value)
{
    SetTextOf(*this, value);
    // A box filled as the focus comes to it (an output proposed as Tab leaves the input) has its
    // text selected, as Tab selects it, so that typing replaces it.
    if (GetFocus() == HandleOf(*this))
        SendMessageW(HandleOf(*this), EM_SETSEL, 0, -1);
}

TButton::TButton(TWinControl* parent) : TControl(parent)
{
    NativeControl =
        new TNativeControl{MakeChild(*this, parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0)};
}

std::string TButton::Caption() const
{
    return TextOf(*this);
}

void TButton::SetCaption(const std::string& caption)
{
    SetTextOf(*this, caption);
}

void TButton::Click()
{
    // What the button itself tells its parent when it is pressed.
    HWND button = HandleOf(*this);
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

bool TButton::IsDefault() const
{
    return (StyleOf(HandleOf(*this)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

void TButton::SetAccessibleName(const std::string& name)
{
    ::SetAccessibleName(HandleOf(*this), WideText(name));
}

void SetTabOrder(std::initializer_list<TControl*> controls)
{
    // Tab visits the windows of one parent in their z-order, and a parent's children before the
    // next window of the parent's parent: each control goes right behind the one before it when
    // both share a parent, and its label, if it has one, goes between them.
    const TControl* previous = nullptr;
    for (TControl* control : controls) {
        if (previous && previous->Parent() == control->Parent()) {
            SetWindowPos(HandleOf(*control), HandleOf(*previous), 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            KeepLabelBefore(*control);
        }
        previous = control;
    }
}
