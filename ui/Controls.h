// The window kinds the program is written against. Each is implemented by the front end the build
// chose (ui/qt or ui/win32); nothing here names a toolkit. Texts are UTF-8.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// A rectangle in pixels: a control's place in its parent's client area.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int X = 0;
    int Y = 0;

    bool operator==(const TPoint&) const = default;
};

// A font as the program asks for it: a family and a character height in pixels, and its styles.
struct TFont {
    std::string Name;
    int Height = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const TFont&) const = default;
};

// The common base of everything that can be an event's sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// A handler of an event that carries its sender.
using TNotifyEvent = std::function<void(TObject* sender)>;
// A handler of a file dropped on a control; fileName is the file's full path.
using TDropFileEvent = std::function<void(TObject* sender, const std::string& fileName)>;

// The font the window asks for: "MS Sans Serif" at a character height of 13 pixels at 96 dots per
// inch, with no style. Where the system lacks that family, the front end uses the system's
// sans-serif at the same height. Every control uses its window's font.
TFont WindowFont();

class TWinControl;

// What the front end keeps of one control: its widget or window handle. Defined by the front end.
struct TNativeControl;

// Anything placed in a window. A control is owned by its parent, which frees it.
class TControl : public TObject {
public:
    ~TControl() override;

    TWinControl* Parent() const { return ParentControl; }
    // The place in the parent's client area, or on the screen for a window without a parent.
    TRect BoundsRect() const;
    void SetBounds(int left, int top, int width, int height);
    // Moves the control, keeping its size.
    void SetPosition(int left, int top);
    TFont Font() const;
    // True when the control can take the focus from the keyboard.
    bool TabStop() const;
    // True when the control has the keyboard focus.
    bool Focused() const;
    // False while the control takes no input: greyed, skipped by Tab, deaf to the mouse.
    bool Enabled() const;
    void SetFocus();

    // The front end's side of the control.
    TNativeControl& Native() const { return *NativeControl; }

protected:
    // Registers the control with its parent, which owns it from then on. The front end's
    // constructor of each kind makes NativeControl.
    explicit TControl(TWinControl* parent);

    TNativeControl* NativeControl = nullptr;

private:
    friend class TWinControl;
    TWinControl* ParentControl;
};

// A control that holds other controls and components, and frees them, newest first, before
// itself.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    // The controls placed in this one, in the order they were made.
    const std::vector<TControl*>& Controls() const { return Children; }
    // Takes ownership of an object made for this control, until Disown.
    void Own(TObject* object);
    void Disown(TObject* object);

protected:
    explicit TWinControl(TWinControl* parent);

private:
    friend class TControl;
    std::vector<TControl*> Children;
    std::vector<TObject*> Owned;
};

// A top-level window with a fixed-size dialog frame: a caption bar with a close box, no
// minimise or maximise box, not resizable, in the system's button-face colour. Shown centred
// on the screen the first time.
class TForm : public TWinControl {
public:
    TForm();

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Fixes the client area at that size, given in pixels at 96 dots per inch.
    void SetClientSize(int width, int height);
    // The client area's size in pixels.
    TPoint ClientSize() const;
    void Show();
    void Hide();
    bool Visible() const;
    // Closes the window as its close box does; closing the main window ends the program. Comes
    // into effect once the event handler that asks it has returned.
    void Close();
};

// A framed panel with a caption that holds controls. It takes one file dropped on it, anywhere
// on it, its controls included.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TWinControl* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Called when one file is dropped on the box from a file manager. Several files, a folder
    // or anything that is not a local file are refused.
    TDropFileEvent OnDropFile;
};

// A caption that takes no focus and sizes itself to its text.
class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Makes this label the one that names control, a control of the same parent, for assistive
    // technology: a screen reader announces control by the label's caption, as it stands. The
    // label still takes no focus, and the Tab order does not change.
    void SetFocusControl(TControl* control);
    // The control this label names; nullptr for none.
    TControl* FocusControl() const { return Named; }

private:
    TControl* Named = nullptr;
};

// A single-line edit box. It takes no drops itself: a file dropped on it goes to the panel
// around it.
class TEdit : public TControl {
public:
    explicit TEdit(TWinControl* parent);

    std::string Text() const;
    void SetText(const std::string& value);

    // Called when the box loses the keyboard focus, whatever takes it.
    TNotifyEvent OnExit;
};

// A push button with an integer Tag. A click, by mouse, Space or Enter while it has the focus,
// calls OnClick with the button as sender. No button is a window's default or cancel button.
class TButton : public TControl {
public:
    explicit TButton(TWinControl* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Presses the button as a user would: OnClick runs through the top-level handler.
    void Click();
    // True when the button is marked as its window's default button.
    bool IsDefault() const;
    // The name a screen reader announces for the button in place of its caption, for a caption
    // that says too little on its own, such as "...". The button still shows its caption.
    void SetAccessibleName(const std::string& name);

    int Tag = 0;
    TNotifyEvent OnClick;
};

// Frees what the front end made for a control. Defined by the front end.
void DestroyNative(TNativeControl* native);

// Makes Tab visit the controls in the order given.
void SetTabOrder(std::initializer_list<TControl*> controls);
