// What only the Qt front end can show of the window: its window flags, the font family Qt
// resolved, labels sized by Qt's size hint, the focus chain, drags of every kind of data, and what
// Qt's accessibility tells a screen reader of labels and panels.
#include "app/Main.h"

#include "QtWindowDriver.h"
#include "TempDir.h"

#include "ui/qt/QtNative.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class QtWindowTest : public testing::Test {
protected:
    TfmMain Form;
    QWidget* Window = WidgetOf(Form);
};

TEST_F(QtWindowTest, TheFrameIsAFixedDialogFrameAndTheFontIsResolvedByQt)
{
    EXPECT_EQ(Window->size(), QSize(455, 392));
    EXPECT_EQ(Window->minimumSize(), QSize(455, 392));
    EXPECT_EQ(Window->maximumSize(), QSize(455, 392));
    const Qt::WindowFlags flags = Window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    const QFont font = Window->font();
    const QString expectedFamily =
        QFontDatabase::hasFamily("MS Sans Serif")
            ? QStringLiteral("MS Sans Serif")
            : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_EQ(font.family(), expectedFamily);
    EXPECT_EQ(font.pixelSize(), 13);
    for (const QWidget* control : Window->findChildren<QWidget*>())
        EXPECT_EQ(control->font(), font) << control->metaObject()->className();
}

TEST_F(QtWindowTest, LabelsSizeThemselvesToTheirText)
{
    for (const TLabel* label : {Form.Label1, Form.Label2, Form.Label3, Form.Label4}) {
        const QWidget* widget = WidgetOf(*label);
        EXPECT_EQ(widget->size(), widget->sizeHint()) << label->Caption();
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(QtWindowTest, TabVisitsEachPanelInOrderUpperPanelFirst)
{
    std::vector<QWidget*> order;
    for (QWidget* next = Window->nextInFocusChain(); next != Window;
         next = next->nextInFocusChain())
        if (next->focusPolicy() & Qt::TabFocus)
            order.push_back(next);
    std::vector<QWidget*> expected;
    for (const TControl* control :
         {static_cast<TControl*>(Form.edInputFileHex),
          static_cast<TControl*>(Form.edOutputFileSRec), static_cast<TControl*>(Form.btConvertHex),
          static_cast<TControl*>(Form.btOpenFileHex), static_cast<TControl*>(Form.edInputFileSRec),
          static_cast<TControl*>(Form.edOutputFileHex), static_cast<TControl*>(Form.btConvertSRec),
          static_cast<TControl*>(Form.btOpenSRecFile)})
        expected.push_back(WidgetOf(*control));
    EXPECT_EQ(order, expected);
}

QAccessibleInterface* AccessibleOf(const TControl& control)
{
    return QAccessible::queryAccessibleInterface(WidgetOf(control));
}

// Each label and its box name each other as label and labelled, so that a screen reader can go
// from one to the other; each panel is a group around its own controls, announced by its caption.
TEST_F(QtWindowTest, EachBoxIsLabelledByItsLabelInsideItsPanelsGroup)
{
    struct TRow {
        const TLabel* Label;
        const TEdit* Box;
        const TGroupBox* Panel;
        const TButton* Button; // a button of the same panel
    };
    const TRow rows[] = {
        {Form.Label1, Form.edInputFileHex, Form.GroupBox1, Form.btOpenFileHex},
        {Form.Label2, Form.edOutputFileSRec, Form.GroupBox1, Form.btConvertHex},
        {Form.Label3, Form.edInputFileSRec, Form.GroupBox2, Form.btOpenSRecFile},
        {Form.Label4, Form.edOutputFileHex, Form.GroupBox2, Form.btConvertSRec},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Label->Caption());
        QAccessibleInterface* label = AccessibleOf(*row.Label);
        QAccessibleInterface* box = AccessibleOf(*row.Box);
        QAccessibleInterface* panel = AccessibleOf(*row.Panel);
        ASSERT_TRUE(label && box && panel);
        EXPECT_EQ(box->role(), QAccessible::EditableText);
        EXPECT_EQ(row.Label->FocusControl(), row.Box);

        std::vector<QAccessibleInterface*> labelsOfBox;
        for (const auto& [other, relation] : box->relations(QAccessible::Label))
            labelsOfBox.push_back(other);
        EXPECT_NE(std::find(labelsOfBox.begin(), labelsOfBox.end(), label), labelsOfBox.end());
        const auto labelled = label->relations(QAccessible::Labelled);
        ASSERT_EQ(labelled.size(), 1);
        EXPECT_EQ(labelled.front().first, box);

        EXPECT_EQ(panel->role(), QAccessible::Grouping);
        EXPECT_EQ(panel->text(QAccessible::Name).toStdString(), row.Panel->Caption());
        EXPECT_EQ(box->parent(), panel);
        EXPECT_EQ(AccessibleOf(*row.Button)->parent(), panel);
        EXPECT_EQ(AccessibleOf(*row.Button)->role(), QAccessible::Button);
    }
}

// A drag is accepted only for one local file that is not a folder, and only over a panel.
TEST_F(QtWindowTest, DragsAreAcceptedOnlyForOneLocalFileOverAPanel)
{
    TTempDir dir;
    WriteBytes(dir.File("a.hex"), "");
    WriteBytes(dir.File("b.hex"), "");
    const QString a = QtText(dir.File("a.hex"));
    const QString b = QtText(dir.File("b.hex"));
    const QString folder = QtText(Utf8Of(dir.Path()));
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));

    QMimeData twoFiles;
    OfferFiles(twoFiles, {a, b});
    QMimeData aFolder;
    OfferFiles(aFolder, {folder});
    QMimeData text;
    text.setText(a);
    QMimeData remote;
    remote.setUrls({QUrl("https://example.invalid/fw.hex")});
    QMimeData oneFile;
    OfferFiles(oneFile, {a});

    const TPoint upperPanel{300, 20};
    const TPoint lowerInputBox{12 + 100, 215 + 48 + 12};
    const TPoint betweenPanels{200, 196};
    struct TRow {
        TPoint At;
        const QMimeData* Data;
        bool Taken;
    };
    const TRow rows[] = {
        {upperPanel, &twoFiles, false},   {upperPanel, &aFolder, false},
        {lowerInputBox, &text, false},    {upperPanel, &remote, false},
        {betweenPanels, &oneFile, false}, {lowerInputBox, &oneFile, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Data->text().toStdString());
        EXPECT_EQ(QtDrop(Form, row.At, *row.Data), row.Taken);
    }
    EXPECT_EQ(Form.edInputFileSRec->Text(), dir.File("a.hex"));
    EXPECT_EQ(Form.edInputFileHex->Text(), "");
    Window->hide();
}

} // namespace
