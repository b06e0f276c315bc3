// The real Qt dialogs behind the program's dialog calls, each answered from a timer.
#include "runtime/Exception.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/ErrorHandler.h"
#include "ui/qt/QtNative.h"

#include "ModalAnswer.h"
#include "TempDir.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string ApplicationName = OMBRELUNE_TEST_EXECUTABLE;

class RealDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Owner.SetClientSize(300, 200);
        Owner.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(OwnerWidget));
    }

    TForm Owner;
    QWidget* OwnerWidget = WidgetOf(Owner);
};

// What a message box showed, read while it was open.
struct TShownBox {
    std::string Text;
    std::string Title;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
    Qt::TextFormat Format = Qt::AutoText;
    QWidget* Parent = nullptr;
    QRect Frame;
};

TShownBox Read(QMessageBox* box)
{
    TShownBox shown;
    shown.Text = box->text().toStdString();
    shown.Title = box->windowTitle().toStdString();
    shown.Icon = box->icon();
    shown.Buttons = box->standardButtons();
    if (box->defaultButton())
        shown.Default = box->standardButton(box->defaultButton());
    shown.Format = box->textFormat();
    shown.Parent = box->parentWidget();
    shown.Frame = box->frameGeometry();
    return shown;
}

// Runs show while a timer reads the message box it opens and closes it with close.
TShownBox ShowAndAnswer(const std::function<void()>& show,
                        const std::function<void(QMessageBox*)>& close)
{
    TShownBox shown;
    TModalAnswer answer([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            ADD_FAILURE() << "not a message box";
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        shown = Read(box);
        close(box);
    });
    show();
    EXPECT_TRUE(answer.Answered());
    return shown;
}

TEST_F(RealDialogsTest, TheQuestionShowsTwoLinesAndAnswersTheButtonPressed)
{
    struct TRow {
        const char* Name;
        std::function<void(QMessageBox*)> Close;
        int Expected;
    };
    const TRow rows[] = {
        {"Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, IDYES},
        {"No", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, IDNO},
        {"Enter takes the default", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
         IDYES},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, IDNO},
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
        EXPECT_EQ(shown.Text, "File out.s19 already exists\nDo you want rewrite it?");
        EXPECT_EQ(shown.Title, "Ombrelune");
        EXPECT_EQ(shown.Icon, QMessageBox::Question);
        EXPECT_EQ(shown.Buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(shown.Default, QMessageBox::Yes);
        EXPECT_EQ(shown.Parent, OwnerWidget);
    }
}

TEST_F(RealDialogsTest, TheErrorBoxShowsItsTextPlainlyWithOneOkButton)
{
    int result = 0;
    const TShownBox shown = ShowAndAnswer(
        [&] {
            result = MessageBox(&Owner, "File <b>fw</b>.hex is not exists", "Ombrelune",
                                MB_OK | MB_ICONERROR);
        },
        [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown.Text, "File <b>fw</b>.hex is not exists");
    EXPECT_EQ(shown.Format, Qt::PlainText);
    EXPECT_EQ(shown.Icon, QMessageBox::Critical);
    EXPECT_EQ(shown.Buttons, QMessageBox::Ok);
    EXPECT_EQ(shown.Parent, OwnerWidget);
}

TEST_F(RealDialogsTest, TheNoticeIsCentredOnTheScreenTitledWithTheApplication)
{
    Owner.SetPosition(0, 0);
    const TShownBox shown =
        ShowAndAnswer([] { ShowMessage("Done"); },
                      [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(shown.Text, "Done");
    EXPECT_EQ(shown.Title, ApplicationName);
    EXPECT_EQ(ApplicationTitle(), ApplicationName);
    EXPECT_EQ(shown.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(shown.Buttons, QMessageBox::Ok);
    const QPoint screenCentre = OwnerWidget->screen()->geometry().center();
    EXPECT_LE((shown.Frame.center() - screenCentre).manhattanLength(), 2)
        << shown.Frame.x() << "," << shown.Frame.y();
}

TEST_F(RealDialogsTest, AFailureInAHandlerIsShownAndTheWindowCarriesOn)
{
    TButton button(&Owner);
    int clicks = 0;
    button.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &button);
        if (++clicks == 1) {
            EConvertError error("'$' is not a valid integer value");
            error.FileName = "fw.s19";
            error.Line = 12;
            throw error;
        }
    };
    const TShownBox shown = ShowAndAnswer(
        [&] { button.Click(); }, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(shown.Text, "'$' is not a valid integer value\nIn \"fw.s19\", line 12.");
    EXPECT_EQ(shown.Title, ApplicationName);
    EXPECT_EQ(shown.Icon, QMessageBox::Critical);
    EXPECT_EQ(shown.Buttons, QMessageBox::Ok);

    button.Click();
    EXPECT_EQ(clicks, 2);
}

// Runs the file-open dialog while a timer works it with work; answers what Execute answered.
bool RunOpenDialog(QWidget* owner, TOpenDialog& dialog,
                   const std::function<void(QFileDialog*)>& work)
{
    bool result = false;
    TModalAnswer answer([&](QWidget* shown) {
        auto* fileDialog = qobject_cast<QFileDialog*>(shown);
        if (!fileDialog) {
            ADD_FAILURE() << "not a file dialog";
            static_cast<QDialog*>(shown)->reject();
            return;
        }
        EXPECT_EQ(fileDialog->parentWidget(), owner);
        work(fileDialog);
    });
    result = dialog.Execute();
    EXPECT_TRUE(answer.Answered());
    return result;
}

TEST_F(RealDialogsTest, TheOpenDialogShowsItsFilterAndTakesANameForNoFile)
{
    TTempDir dir;
    const std::string typed = dir.File("no-folder/new.hex");
    TOpenDialog dialog(&Owner);
    dialog.Filter = "Intel HEX (*.hex)|*hex";
    const bool confirmed = RunOpenDialog(OwnerWidget, dialog, [&](QFileDialog* shown) {
        auto* types = shown->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->count(), 1);
        EXPECT_EQ(types->currentText().toStdString(), "Intel HEX (*.hex)");
        auto* name = shown->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(typed));
        auto* buttons = shown->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Open)->click();
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, typed);
}

// The names a file dialog lists in its current folder, once the folder is read.
QStringList ListedNames(QFileDialog* dialog, int expectedCount)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model) {
        ADD_FAILURE() << "no file list";
        return {};
    }
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    (void)QTest::qWaitFor([&] { return model->rowCount(folder) == expectedCount; }, 5000);
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row)
        names.append(model->index(row, 0, folder).data().toString());
    names.sort();
    return names;
}

TEST_F(RealDialogsTest, TheOpenDialogListsWhatItsPatternsMatch)
{
    struct TRow {
        std::string Filter;
        std::string Shown;
        QStringList Listed;
    };
    const TRow rows[] = {
        {"Intel HEX (*.hex)|*hex", "Intel HEX (*.hex)", {"B.HEX", "a.hex", "apphex", "c.ihex"}},
        {"Motorola SRec (*.srec;*.s19)|*.srec;*.s19",
         "Motorola SRec (*.srec;*.s19)",
         {"e.srec", "f.s19"}},
    };
    TTempDir dir;
    for (const char* name : {"a.hex", "B.HEX", "c.ihex", "apphex", "d.hex.bak", "e.srec", "f.s19",
                             "g.s19.bak", "h.txt"})
        WriteBytes(dir.File(name), "");
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Filter);
        TOpenDialog dialog(&Owner);
        dialog.Filter = row.Filter;
        dialog.FileName = "unchanged";
        const bool confirmed = RunOpenDialog(OwnerWidget, dialog, [&](QFileDialog* shown) {
            EXPECT_EQ(shown->findChild<QComboBox*>("fileTypeCombo")->currentText().toStdString(),
                      row.Shown);
            shown->setDirectory(QString::fromStdString(dir.Path().string()));
            EXPECT_EQ(ListedNames(shown, row.Listed.size()), row.Listed);
            shown->reject();
        });
        EXPECT_FALSE(confirmed);
        EXPECT_EQ(dialog.FileName, "unchanged");
    }
}

} // namespace
