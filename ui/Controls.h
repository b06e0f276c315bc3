// The window kinds the program is written against, each a thin layer over a Qt widget.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <string>

class QMimeData;

// A handler of an event that carries its sender.
using TNotifyEvent = std::function<void(QObject* sender)>;
// A handler of a file dropped on a control; fileName is the file's full path.
using TDropFileEvent = std::function<void(QObject* sender, const std::string& fileName)>;

// The window's font: "MS Sans Serif" where installed, otherwise the system's sans-serif, at a
// character height of 13 pixels with no style. Every control uses its window's font.
QFont WindowFont();

// Moves a window so that its frame stands centred on its screen.
void CentreOnScreen(QWidget* window);

// A top-level window with a fixed-size dialog frame: a caption bar with a close box, no
// minimise or maximise box, not resizable. Shown centred on the screen.
class TForm : public QWidget {
public:
    explicit TForm(QWidget* owner = nullptr);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Fixes the client area at that size.
    void SetClientSize(int width, int height);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool Positioned = false;
};

class TGroupBox : public QGroupBox {
public:
    explicit TGroupBox(QWidget* parent);

    void SetCaption(const std::string& caption);
    // Called when one file is dropped on the box from a file manager. Several files, a folder
    // or anything that is not a local file are refused while they are dragged.
    TDropFileEvent OnDropFile;

    // The path of the one local file that is not a folder in dropped data; empty otherwise.
    static std::string DroppedFile(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A caption that takes no focus and sizes itself to its text.
class TLabel : public QLabel {
public:
    explicit TLabel(QWidget* parent);

    void SetCaption(const std::string& caption);
};

// A single-line edit box. It takes no drops: a file dropped on it goes to the panel around it.
class TEdit : public QLineEdit {
public:
    explicit TEdit(QWidget* parent);

    std::string Text() const;
    void SetText(const std::string& value);
};

// A push button with an integer Tag. A click, by mouse, Space or Enter while it has the focus,
// calls OnClick with the button as sender.
class TButton : public QPushButton {
public:
    explicit TButton(QWidget* parent);

    void SetCaption(const std::string& caption);

    int Tag = 0;
    TNotifyEvent OnClick;
};

// Makes Tab visit the controls in the order given.
void SetTabOrder(std::initializer_list<QWidget*> controls);
