// The window's behaviour, written against ui/ and run with every front end: its layout, its
// browse and drop, each of its messages and both conversions, driven through its real buttons
// with scripted dialogs.
#include "app/Main.h"

#include "PeerTools.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The window's caption, which also titles the boxes that report a missing or unreadable input and
// ask about overwriting. Failures that reach the top-level handler, and the Done notice, carry
// ApplicationName instead, so the title tells the two routes apart.
const std::string Title = "Ombrelune";
// The application's title: the file name of the executable these tests run in.
const std::string ApplicationName = OMBRELUNE_TEST_EXECUTABLE;

// The controls of one panel, borrowed from the form. Panel() fills this by position, and
// neighbouring members share a type, so a swapped pair would still compile and make tests drive
// the wrong control.
struct TPanelView {
    TEdit* Input;
    TEdit* Output;
    TButton* Browse;
    TButton* Convert;
};

// The text a user sees on a control. For an edit box this is its content, which is why the layout
// table expects "" for the boxes of a new window.
std::string CaptionOf(const TControl* control)
{
    if (const auto* box = dynamic_cast<const TGroupBox*>(control))
        return box->Caption();
    if (const auto* button = dynamic_cast<const TButton*>(control))
        return button->Caption();
    if (const auto* label = dynamic_cast<const TLabel*>(control))
        return label->Caption();
    if (const auto* edit = dynamic_cast<const TEdit*>(control))
        return edit->Text();
    return "?";
}

// Every control of the window, panels and their contents.
std::vector<const TControl*> AllControls(const TWinControl& parent)
{
    // Walks depth first and lists a container before its contents. The parent passed in is not
    // part of the result, so calling this on the form counts its controls without the form itself.
    std::vector<const TControl*> controls;
    for (const TControl* control : parent.Controls()) {
        controls.push_back(control);
        if (const auto* inner = dynamic_cast<const TWinControl*>(control)) {
            const auto innerControls = AllControls(*inner);
            controls.insert(controls.end(), innerControls.begin(), innerControls.end());
        }
    }
    return controls;
}

class MainWindowTest : public testing::Test {
protected:
    // Tag 1 is the upper panel, Intel HEX to S-records; any other value gives the lower one. The
    // same numbers stand in the buttons' own Tag, which the layout test checks.
    TPanelView Panel(int tag)
    {
        if (tag == 1)
            return {Form.edInputFileHex, Form.edOutputFileSRec, Form.btOpenFileHex,
                    Form.btConvertHex};
        return {Form.edInputFileSRec, Form.edOutputFileHex, Form.btOpenSRecFile,
                Form.btConvertSRec};
    }

    // Sets the text directly, without moving the focus or clicking, so a test can prepare any pair
    // of paths, including an empty output, before the event it wants to observe.
    void Fill(int tag, const std::string& input, const std::string& output)
    {
        Panel(tag).Input->SetText(input);
        Panel(tag).Output->SetText(output);
    }

    // The texts of the four edit boxes, upper panel first.
    std::vector<std::string> Boxes() const
    {
        // Tests index into this order: 0 and 1 are the upper input and output, 2 and 3 the lower
        // input and output.
        return {Form.edInputFileHex->Text(), Form.edOutputFileSRec->Text(),
                Form.edInputFileSRec->Text(), Form.edOutputFileHex->Text()};
    }

    // A box the window raises itself when it stops a conversion. Compare ExpectFailureBox, which
    // is for errors that leave the click handler as exceptions.
    TDialogCall ErrorBox(const std::string& text)
    {
        return {TDialogKind::MessageBox, &Form, text, Title, MB_OK | MB_ICONERROR};
    }

    TDialogCall Question(const std::string& outputPath)
    {
        // Calls are compared whole, so the wording and the bare carriage return in the middle have
        // to match the window's text exactly.
        return {TDialogKind::MessageBox, &Form,
                "File " + outputPath + " already exists\rDo you want rewrite it?", Title,
                MB_YESNO | MB_ICONQUESTION};
    }

    // Inside the fixture this name hides the free DoneNotice(name, skipped) that builds the notice
    // text. Tests written with plain TEST, such as DoneNoticeTest, reach the free function.
    static TDialogCall DoneNotice()
    {
        return {TDialogKind::Notice, nullptr, "Done", ApplicationName};
    }

    // The box of the top-level handler: the failure's message, titled with the application's
    // title.
    static void ExpectFailureBox(const TDialogCall& call, const std::string& textStart)
    {
        EXPECT_EQ(call.Kind, TDialogKind::MessageBox);
        EXPECT_EQ(call.Caption, ApplicationName);
        EXPECT_EQ(call.Style, MB_OK | MB_ICONERROR);
        // Compares just the beginning, because the system's reason may follow the part a test can
        // predict. A text shorter than textStart fails without throwing, and an empty textStart
        // accepts any message.
        EXPECT_EQ(call.Text.substr(0, textStart.size()), textStart) << call.Text;
    }

    // After a failure the window still converts: a good input through the same panel.
    void ExpectConvertsAgain(int tag)
    {
        // Needs "again.out" to be absent, since an existing output would bring up the overwrite
        // question and only a notice is scripted. Call it once per test, and after any check of
        // Dir.Entries(), because it leaves two new files in the folder.
        const char* fixture = tag == 1 ? "sample.hex" : "sample.srec";
        const std::string expected = tag == 1 ? "sample.hex.s19" : "sample.srec.hex";
        WriteBytes(Dir.File("again.in"), ReadFixture(fixture));
        Fill(tag, Dir.File("again.in"), Dir.File("again.out"));
        // The calls of the failed attempt are still recorded; without this the comparison below
        // would see them too.
        Script.Calls.clear();
        Script.AcceptNotice();
        Panel(tag).Convert->Click();
        EXPECT_EQ(Script.Calls, std::vector<TDialogCall>{DoneNotice()});
        EXPECT_EQ(ReadBytes(Dir.File("again.out")), ReadFixture(expected));
    }

    // Members are built in this order and destroyed in reverse, so the folder and the scripted
    // dialogs exist for the whole life of the window. Keep Form last.
    TTempDir Dir;
    TScriptedDialogs Script;
    TfmMain Form;
};

TEST_F(MainWindowTest, WindowHasItsCaptionClientSizeAndFont)
{
    EXPECT_EQ(Form.Caption(), Title);
    EXPECT_EQ(Form.ClientSize(), (TPoint{455, 392}));

    const TFont font = Form.Font();
    EXPECT_EQ(font.Height, 13);
    EXPECT_FALSE(font.Bold || font.Italic || font.Underline || font.StrikeOut);
    const auto controls = AllControls(Form);
    // Two group boxes, four edit boxes, four buttons and four labels. A control added to the
    // window has to be counted here, and is then held to the common font as well.
    EXPECT_EQ(controls.size(), 14u);
    for (const TControl* control : controls)
        EXPECT_EQ(control->Font(), font) << CaptionOf(control);
}

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    // Bounds are relative to Parent, not to the window. Tag is compared for buttons alone, so the
    // 0 of the other rows is never checked.
    struct TRow {
        TControl* Control;
        TWinControl* Parent;
        TRect Bounds;
        std::string Caption;
        int Tag; // 0: no tag
    };
    // Both panels use the same inner offsets. The lower one starts at 215, which is 392 - 177, so
    // it ends at the bottom edge of the client area and leaves a strip from 177 to 215 that
    // belongs to neither panel. The drop tests aim at that strip.
    const TRow rows[] = {
        {Form.GroupBox1, &Form, {0, 0, 455, 177}, "Intel Hex to Motorola SRec", 0},
        {Form.edInputFileHex, Form.GroupBox1, {12, 48, 405, 24}, "", 0},
        {Form.edOutputFileSRec, Form.GroupBox1, {12, 104, 433, 24}, "", 0},
        {Form.btConvertHex, Form.GroupBox1, {136, 136, 169, 33}, "Convert", 1},
        {Form.btOpenFileHex, Form.GroupBox1, {416, 48, 33, 25}, "...", 1},
        {Form.GroupBox2, &Form, {0, 215, 455, 177}, "Motorola SRec to Intel Hex", 0},
        {Form.edInputFileSRec, Form.GroupBox2, {12, 48, 405, 24}, "", 0},
        {Form.edOutputFileHex, Form.GroupBox2, {12, 104, 433, 24}, "", 0},
        {Form.btConvertSRec, Form.GroupBox2, {136, 136, 169, 33}, "Convert", 2},
        {Form.btOpenSRecFile, Form.GroupBox2, {416, 48, 33, 25}, "...", 2},
    };
    for (const TRow& row : rows) {
        // The position goes into the trace because captions repeat: two rows read "Convert", two
        // read "..." and four are empty.
        SCOPED_TRACE(row.Caption + " at " + std::to_string(row.Bounds.Left) + "," +
                     std::to_string(row.Bounds.Top));
        EXPECT_EQ(row.Control->Parent(), row.Parent);
        EXPECT_EQ(row.Control->BoundsRect(), row.Bounds);
        EXPECT_EQ(CaptionOf(row.Control), row.Caption);
        if (const auto* button = dynamic_cast<const TButton*>(row.Control)) {
            EXPECT_EQ(button->Tag, row.Tag);
            EXPECT_FALSE(button->IsDefault());
        }
    }

    // Labels take no focus; each front end's own tests check that they size themselves to
    // their text.
    struct TLabelRow {
        // A label's row holds its top left corner without a size, since the size depends on how
        // the front end measures the text.
        TLabel* Label;
        TWinControl* Parent;
        TPoint At;
        std::string Caption;
    };
    const TLabelRow labels[] = {
        {Form.Label1, Form.GroupBox1, {16, 24}, "Input HEX file:"},
        {Form.Label2, Form.GroupBox1, {16, 80}, "Output SREC file:"},
        {Form.Label3, Form.GroupBox2, {16, 24}, "Input SREC file:"},
        {Form.Label4, Form.GroupBox2, {16, 80}, "Output HEX file:"},
    };
    for (const TLabelRow& row : labels) {
        SCOPED_TRACE(row.Caption);
        EXPECT_EQ(row.Label->Parent(), row.Parent);
        const TRect bounds = row.Label->BoundsRect();
        EXPECT_EQ((TPoint{bounds.Left, bounds.Top}), row.At);
        EXPECT_EQ(CaptionOf(row.Label), row.Caption);
        EXPECT_FALSE(row.Label->TabStop());
    }
}

TEST_F(MainWindowTest, EnterClicksOnlyAFocusedButtonAndNoButtonIsDefaultOrCancel)
{
    // The window has to be visible from the start, or the later check that Escape did not close it
    // would prove nothing.
    Form.Show();
    // Both the main Enter key and the keypad's are tried in edit boxes, and Escape in a box and on
    // a button. No answer is scripted for these four presses, so a conversion or browse started by
    // one of them would show up in Calls.
    PressKey(*Form.edInputFileHex, TKey::Return);
    PressKey(*Form.edOutputFileHex, TKey::Enter);
    PressKey(*Form.edInputFileSRec, TKey::Escape);
    PressKey(*Form.btOpenFileHex, TKey::Escape);
    EXPECT_TRUE(Script.Calls.empty());
    EXPECT_TRUE(Form.Visible()) << "no button cancels the window";

    // This time Return is pressed on the button itself. The input box is still empty, so the path
    // between "File " and " is not exists" is empty and the message has two spaces in a row.
    Script.AnswerMessageBox(IDOK);
    PressKey(*Form.btConvertHex, TKey::Return);
    EXPECT_EQ(Script.Calls, std::vector<TDialogCall>{ErrorBox("File  is not exists")});
}

// A screen reader announces each box by its own label as it stands, each button by what it does,
// and each panel by its caption, while the window shows the captions it always did.
TEST_F(MainWindowTest, EveryControlIsAnnouncedByItsOwnName)
{
    // The visible captions cannot serve as names here: both browse buttons show "..." and both
    // convert buttons show "Convert", so a listener could not tell the panels apart.
    const std::pair<const TControl*, std::string> rows[] = {
        {Form.GroupBox1, "Intel Hex to Motorola SRec"},
        {Form.edInputFileHex, "Input HEX file:"},
        {Form.btOpenFileHex, "Browse for the input HEX file"},
        {Form.edOutputFileSRec, "Output SREC file:"},
        {Form.btConvertHex, "Convert Intel HEX to S-records"},
        {Form.GroupBox2, "Motorola SRec to Intel Hex"},
        {Form.edInputFileSRec, "Input SREC file:"},
        {Form.btOpenSRecFile, "Browse for the input SREC file"},
        {Form.edOutputFileHex, "Output HEX file:"},
        {Form.btConvertSRec, "Convert S-records to Intel HEX"},
    };
    for (const auto& [control, name] : rows)
        EXPECT_EQ(AccessibleName(*control), name) << CaptionOf(control);

    // A name typed into a box does not become its name.
    Fill(1, "fw.hex", "fw.s19");
    // The text in the box is now "fw.hex", so a name taken from the content would differ from the
    // label's. The captions are checked along with it because the accessible names must not
    // replace them on screen.
    EXPECT_EQ(AccessibleName(*Form.edInputFileHex), "Input HEX file:");
    EXPECT_EQ(Form.btOpenFileHex->Caption(), "...");
    EXPECT_EQ(Form.btConvertSRec->Caption(), "Convert");
}

TEST(MakeOutputNameTest, ReplacesWhatFollowsTheLastFullStop)
{
    // The cut is made at the last full stop anywhere in the path, even in a folder name:
    // "fw.old/app" keeps "fw." and becomes "fw.s19". With no full stop nothing of the path is
    // kept, so "fw/app" gives just "s19". Only the last of several stops counts, as "app.rev.hex"
    // shows.
    const std::pair<const char*, const char*> rows[] = {
        {"fw/app.hex", "fw/app.s19"},
        {"fw/app.rev.hex", "fw/app.rev.s19"},
        {"fw/app.", "fw/app.s19"},
        {"fw.old/app", "fw.s19"},
        {"fw/app", "s19"},
        {"fw\\app.hex", "fw\\app.s19"},
        {"", "s19"},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(MakeOutputName(path, "s19"), expected) << path;
}

TEST_F(MainWindowTest, ConfirmedBrowseFillsOnlyItsOwnPanel)
{
    // Chosen is what the dialog returns and Proposed is what should appear in the output box
    // beside it.
    struct TRow {
        int Tag;
        std::string Filter;
        std::string Chosen;
        std::string Proposed;
    };
    const std::string hexFilter = "Intel HEX (*.hex)|*hex|All files|*";
    const std::string srecFilter =
        "Motorola SRec (*.srec;*.s19;*.s28;*.s37;*.mot)|*.srec;*.s19;*.s28;*.s37;*.mot|"
        "All files|*";
    // "in 1" and "in 2" name files of the current folder: the dialog starts there.
    const std::string startFolder = Utf8Of(std::filesystem::current_path());
    // The new extension follows from the panel, not from the chosen name: "app.srec" picked in the
    // upper panel still proposes "app.s19". The last row has no full stop, so its proposal is the
    // extension alone. The paths need not exist, since a browse takes the name as given.
    const TRow rows[] = {
        {1, hexFilter, "/data/fw/app.hex", "/data/fw/app.s19"},
        {1, hexFilter, "/data/fw/app.srec", "/data/fw/app.s19"},
        {2, srecFilter, "/data/fw/app.s19", "/data/fw/app.hex"},
        {2, srecFilter, "/data/fw.old/app", "/data/fw.hex"},
        {2, srecFilter, "/data/fw/app.", "/data/fw/app.hex"},
        {1, hexFilter, "app", "s19"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Chosen);
        // All four boxes are refilled on every round, so text left by an earlier row cannot pass
        // for the result of this one.
        Fill(1, "in 1", "out 1");
        Fill(2, "in 2", "out 2");
        Script.Calls.clear();
        Script.ChooseFile(row.Chosen);
        Panel(row.Tag).Browse->Click();

        // For an open dialog the record reuses its fields: the filter stands where a message box
        // has its text, and the start folder where it has its title.
        const TDialogCall browse = {TDialogKind::OpenDialog, &Form, row.Filter, startFolder, 0};
        EXPECT_EQ(Script.Calls, std::vector<TDialogCall>{browse});
        std::vector<std::string> expected = {"in 1", "out 1", "in 2", "out 2"};
        // Turns the tag into positions in Boxes(). For tag 2 and "/data/fw.old/app" the expected
        // list is "in 1", "out 1", "/data/fw.old/app", "/data/fw.hex", so a browse that touched
        // the other panel would fail too.
        expected[row.Tag == 1 ? 0 : 2] = row.Chosen;
        expected[row.Tag == 1 ? 1 : 3] = row.Proposed;
        EXPECT_EQ(Boxes(), expected);
    }
}

// The open dialog starts in the folder of the panel's input path when that folder exists, a
// relative path taken from the current folder; otherwise where the system's dialog starts.
TEST_F(MainWindowTest, TheOpenDialogStartsInTheFolderOfThePanelsInput)
{
    std::filesystem::create_directory(Dir.File("fw"));
    const std::string cwd = Utf8Of(std::filesystem::current_path());
    // The input file itself may be missing as long as its folder exists, as in the first row. A
    // trailing slash is dropped from the folder. An empty input gives no start folder at all,
    // which differs from the bare name "app.hex", whose folder is the current one.
    const std::pair<std::string, std::string> rows[] = {
        {Dir.File("fw/missing.hex"), Dir.File("fw")},
        {Dir.File("fw/"), Dir.File("fw")},
        {Dir.File("none/app.hex"), ""},
        {"app.hex", cwd},
        {"", ""},
    };
    for (const auto& [input, folder] : rows) {
        SCOPED_TRACE(input);
        Fill(2, input, "");
        Script.Calls.clear();
        Script.CancelOpenDialog();
        Form.btOpenSRecFile->Click();
        // Stops the test here if no dialog came, because the next line reads the first call.
        ASSERT_EQ(Script.Calls.size(), 1u);
        EXPECT_EQ(Script.Calls[0].Caption, folder);
    }
}

// A typed input proposes its output as a browse would, when the input box loses the focus or
// Convert is pressed, but only into an empty output box.
TEST_F(MainWindowTest, ATypedInputProposesItsOutputOnlyIntoAnEmptyBox)
{
    // The first proposals depend on the focus leaving an input box, so the window is made active
    // before SetFocus is used to move it.
    ActivateForm(Form);
    const std::string missing = Dir.File("fw.rev.hex");
    // The file does not exist, which shows that a proposal is worked out from the path alone.
    // Leaving the box turns "fw.rev.hex" into "fw.rev.s19".
    Fill(1, missing, "");
    Form.edInputFileHex->SetFocus();
    Form.edOutputFileSRec->SetFocus();
    EXPECT_EQ(Form.edOutputFileSRec->Text(), Dir.File("fw.rev.s19"));

    // The same move of focus with an output already filled in: "app.hex" would be the proposal,
    // but the user's own "mine.hex" has to survive.
    Fill(2, "app.srec", "mine.hex");
    Form.edInputFileSRec->SetFocus();
    Form.btConvertSRec->SetFocus();
    EXPECT_EQ(Form.edOutputFileHex->Text(), "mine.hex");

    // Here Convert is clicked without entering and leaving the input box first, so the click
    // itself must make the proposal. It stays in the output box even though the conversion then
    // stops at the missing input.
    Fill(2, Dir.File("fw.s19"), "");
    Script.AnswerMessageBox(IDOK);
    Form.btConvertSRec->Click();
    EXPECT_EQ(Script.Calls,
              std::vector<TDialogCall>{ErrorBox("File " + Dir.File("fw.s19") + " is not exists")});
    EXPECT_EQ(Form.edOutputFileHex->Text(), Dir.File("fw.hex"));

    // The empty path needs its own check in the window, because MakeOutputName would turn it into
    // "s19".
    Fill(1, "", "");
    Form.edInputFileHex->SetFocus();
    Form.edOutputFileSRec->SetFocus();
    EXPECT_EQ(Boxes()[1], "") << "an empty input proposes nothing";
    Form.Hide();
}

TEST_F(MainWindowTest, CancelledBrowseChangesNothing)
{
    Fill(1, "in 1", "out 1");
    Fill(2, "in 2", "out 2");
    // One cancel is queued for each of the two browse clicks below.
    Script.CancelOpenDialog();
    Script.CancelOpenDialog();
    Form.btOpenFileHex->Click();
    Form.btOpenSRecFile->Click();
    EXPECT_EQ(Script.Calls.size(), 2u);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"in 1", "out 1", "in 2", "out 2"}));
}

TEST_F(MainWindowTest, AFileNameChosenForNoFileIsTakenAndThenReportedMissing)
{
    // Neither the file nor its folder exists. The browse accepts the name all the same, and the
    // missing file is reported when Convert is clicked. Answers are queued in the order the
    // dialogs appear: the open dialog, then the error box.
    const std::string missing = Dir.File("no-folder/none.hex");
    Script.ChooseFile(missing);
    Script.AnswerMessageBox(IDOK);
    Form.btOpenFileHex->Click();
    Form.btConvertHex->Click();
    // Looks at the last call, since the first one is the open dialog.
    EXPECT_EQ(Script.Calls.back(), ErrorBox("File " + missing + " is not exists"));
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{});
}

TEST_F(MainWindowTest, ClickHandlersIgnoreASenderThatIsNoPushButton)
{
    Fill(1, "in 1", "out 1");
    TObject plainObject;
    // The handlers are called directly because a real click would always pass the button. The
    // senders are a null pointer, an object that is no control, and two controls of the wrong
    // type; the casts give the list a single element type. The window must neither open a dialog
    // nor change a box for them.
    for (TObject* sender :
         {static_cast<TObject*>(nullptr), static_cast<TObject*>(&plainObject),
          static_cast<TObject*>(Form.GroupBox1), static_cast<TObject*>(Form.edInputFileHex)}) {
        Form.btOpenFileHexClick(sender);
        Form.btConvertHexClick(sender);
    }
    EXPECT_TRUE(Script.Calls.empty());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"in 1", "out 1", "", ""}));
}

// Both directions, end to end through the real buttons, against byte-exact fixtures.
struct TDirectionRow {
    // Input names both the fixture to convert and the file written to the test folder; Expected
    // names the fixture holding the exact bytes the conversion must produce.
    int Tag;
    const char* Input;
    const char* Expected;
};
const TDirectionRow Directions[] = {
    {1, "sample.hex", "sample.hex.s19"},
    {2, "sample.srec", "sample.srec.hex"},
};

TEST_F(MainWindowTest, ConvertWritesTheOutputThenSaysDone)
{
    for (const TDirectionRow& row : Directions) {
        SCOPED_TRACE(row.Input);
        const std::string input = Dir.File(row.Input);
        // A fresh name for each direction, so no file is in the way and the only dialog is the
        // notice.
        const std::string output = Dir.File(std::string(row.Input) + ".out");
        WriteBytes(input, ReadFixture(row.Input));
        Fill(row.Tag, input, output);
        Script.Calls.clear();
        Script.AcceptNotice();
        Panel(row.Tag).Convert->Click();
        EXPECT_EQ(Script.Calls, std::vector<TDialogCall>{DoneNotice()});
        EXPECT_EQ(ReadBytes(output), ReadFixture(row.Expected));
        // The paths stay in their boxes after a success, so the user can convert again without
        // typing.
        EXPECT_EQ(Panel(row.Tag).Input->Text(), input);
        EXPECT_EQ(Panel(row.Tag).Output->Text(), output);
    }
}

TEST_F(MainWindowTest, AnExistingOutputIsReplacedOnlyAfterYes)
{
    for (const TDirectionRow& row : Directions) {
        SCOPED_TRACE(row.Input);
        const std::string input = Dir.File(row.Input);
        // Both directions write to this one path, so the old content is put back on each round.
        // Otherwise the second round would ask about the first round's output instead of the "old"
        // text.
        const std::string output = Dir.File("existing output");
        WriteBytes(input, ReadFixture(row.Input));
        WriteBytes(output, "old\r\n");
        Fill(row.Tag, input, output);
        Script.Calls.clear();
        // The order of the two answers is the order of the dialogs: the question comes before
        // anything is written, the notice after the conversion is complete.
        Script.AnswerMessageBox(IDYES);
        Script.AcceptNotice();
        Panel(row.Tag).Convert->Click();
        EXPECT_EQ(Script.Calls, (std::vector<TDialogCall>{Question(output), DoneNotice()}));
        EXPECT_EQ(ReadBytes(output), ReadFixture(row.Expected));
    }
}

TEST_F(MainWindowTest, AnswerNoLeavesEverythingUntouched)
{
    WriteBytes(Dir.File("fw.hex"), ReadFixture("sample.hex"));
    WriteBytes(Dir.File("fw.s19"), "keep me\r\n");
    Fill(1, Dir.File("fw.hex"), Dir.File("fw.s19"));
    // A snapshot to compare with afterwards, so the check covers the other panel's boxes too.
    const auto boxes = Boxes();
    Script.AnswerMessageBox(IDNO);
    Form.btConvertHex->Click();
    EXPECT_EQ(Script.Calls, std::vector<TDialogCall>{Question(Dir.File("fw.s19"))});
    EXPECT_EQ(ReadBytes(Dir.File("fw.s19")), "keep me\r\n");
    EXPECT_EQ(ReadBytes(Dir.File("fw.hex")), ReadFixture("sample.hex"));
    // The folder listing shows that no partial or temporary file was left beside the two
    // originals.
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"fw.hex", "fw.s19"}));
    EXPECT_EQ(Boxes(), boxes);
}

TEST_F(MainWindowTest, AMissingInputIsReportedAndNothingIsWritten)
{
    std::filesystem::create_directory(Dir.File("folder.hex"));
    // Three ways to have no input file: an empty path, a path that exists but is a folder, and a
    // path with nothing behind it. All three give the same message, in both panels.
    const std::string rows[] = {"", Dir.File("folder.hex"), Dir.File("none.hex")};
    for (int tag : {1, 2}) {
        for (const std::string& input : rows) {
            SCOPED_TRACE(input);
            Fill(tag, input, Dir.File("out"));
            Script.Calls.clear();
            Script.AnswerMessageBox(IDOK);
            Panel(tag).Convert->Click();
            EXPECT_EQ(Script.Calls,
                      std::vector<TDialogCall>{ErrorBox("File " + input + " is not exists")});
        }
    }
    // Checked once after both loops: had any round created "out", it would still be listed.
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"folder.hex"});
}

TEST_F(MainWindowTest, AnInputThatVanishesBeforeItIsOpenedIsReported)
{
    const std::string input = Dir.File("fw.s19");
    const std::string output = Dir.File("fw.hex");
    WriteBytes(input, ReadFixture("sample.srec"));
    WriteBytes(output, "keep me\r\n");
    Fill(2, input, output);
    // The input is deleted while the question is being answered, that is, after the window has
    // found it and before it opens it. This is why the message is "Opening file ... is failed" and
    // not the "is not exists" of a file missing from the start.
    Script.AnswerMessageBox(IDYES, [&] { std::filesystem::remove(input); });
    Script.AnswerMessageBox(IDOK);
    Form.btConvertSRec->Click();
    EXPECT_EQ(Script.Calls,
              (std::vector<TDialogCall>{Question(output),
                                        ErrorBox("Opening file " + input + " is failed")}));
    // The user had already agreed to overwrite, yet the output must stay intact until there is
    // something to replace it with.
    EXPECT_EQ(ReadBytes(output), "keep me\r\n");
}

TEST_F(MainWindowTest, AnOutputThatCannotBeCreatedEndsInAnInputOutputError)
{
    // A folder stands where the output should go. It is not an existing file, so no overwrite
    // question is asked, and the attempt to create the output fails instead.
    std::filesystem::create_directory(Dir.File("folder.s19"));
    WriteBytes(Dir.File("fw.hex"), ReadFixture("sample.hex"));
    const std::string output = Dir.File("folder.s19");
    Fill(1, Dir.File("fw.hex"), output);
    Script.AnswerMessageBox(IDOK);
    Form.btConvertHex->Click();
    ASSERT_EQ(Script.Calls.size(), 1u) << "no question and no Done";
    ExpectFailureBox(Script.Calls[0], "Cannot create file \"" + output + "\"");
    EXPECT_EQ(Form.edOutputFileSRec->Text(), output);
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"folder.s19", "fw.hex"}));
    // Comes after the folder listing because it adds files of its own.
    ExpectConvertsAgain(1);
}

TEST_F(MainWindowTest, AnOutputNamingTheInputFailsAndKeepsTheInput)
{
    const std::string path = Dir.File("fw.hex");
    WriteBytes(path, ReadFixture("sample.hex"));
    // The file exists, so the overwrite question appears as usual. Even after Yes the conversion
    // has to refuse, since replacing the output would destroy the input it is made from.
    Fill(1, path, path);
    Script.AnswerMessageBox(IDYES);
    Script.AnswerMessageBox(IDOK);
    Form.btConvertHex->Click();
    ASSERT_EQ(Script.Calls.size(), 2u);
    EXPECT_EQ(Script.Calls[0], Question(path));
    ExpectFailureBox(Script.Calls[1], "Cannot create file \"" + path + "\"");
    EXPECT_EQ(ReadBytes(path), ReadFixture("sample.hex"));
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"fw.hex"});
    ExpectConvertsAgain(1);
}

TEST_F(MainWindowTest, AnInputWithoutDataRecordsStillGivesAnOutputAndDone)
{
    struct TRow {
        int Tag;
        std::string Input;
        std::string Output;
    };
    // An empty HEX file still ends in an S7 record with start address 0: the sum is 05 and its
    // complement FA. In the second row the type 05 record gives the start address 08000000, so the
    // sum is 05 + 08 = 0D and the checksum F2. Towards HEX, the header and a zero start address
    // add nothing, and just the end-of-file record remains.
    const TRow rows[] = {
        {1, "", "S70500000000FA\r\n"},
        {1, ":020000040800F2\r\n:0400000508000000EF\r\n:00000001FF\r\n", "S70508000000F2\r\n"},
        {2, "", ":00000001FF\r\n"},
        {2, "S00600004844521B\r\nS9030000FC\r\n", ":00000001FF\r\n"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Input);
        WriteBytes(Dir.File("in"), row.Input);
        // Without this every round after the first would meet the previous output and ask about
        // it. Removing a file that is not there is no error, so the first round passes as well.
        std::filesystem::remove(Dir.File("out"));
        Fill(row.Tag, Dir.File("in"), Dir.File("out"));
        Script.Calls.clear();
        Script.AcceptNotice();
        Panel(row.Tag).Convert->Click();
        EXPECT_EQ(Script.Calls, std::vector<TDialogCall>{DoneNotice()});
        EXPECT_EQ(ReadBytes(Dir.File("out")), row.Output);
    }
}

// A file of which not one record of the panel's format could be read gets an error box naming it,
// which sends the user to the other panel when the file holds that panel's records; the old
// output stays as it was.
TEST_F(MainWindowTest, AFileWithoutOneRecordOfThePanelsFormatIsAnErrorAndKeepsTheOutput)
{
    // "{in}" in Message stands for the input's path, which is known only once the test folder
    // exists.
    struct TRow {
        int Tag;
        std::string Input;
        std::string Message;
    };
    // The first two rows hold valid records of the other format, so the message points to the
    // other panel. In the third the count 07 promises more bytes than the five that follow, so the
    // line is unreadable and there is no panel to suggest. The last row needs its explicit length
    // of 7 because it contains a zero byte, and its literal is split so that the "E" is not read
    // as part of the hex escape.
    const TRow rows[] = {
        {1, "S1050100AABB94\r\nS9030000FC\r\n",
         "No Intel HEX record could be read from \"{in}\".\n"
         "It holds S-records: convert it in the lower panel."},
        {2, ":02010000AABB98\r\n:00000001FF\r\n",
         "No S-record could be read from \"{in}\".\n"
         "It holds Intel HEX records: convert it in the upper panel."},
        {2, "S1070100AABB94\r\n", "No S-record could be read from \"{in}\"."},
        {1,
         std::string("\x7F"
                     "ELF\0\xFF\n",
                     7),
         "No Intel HEX record could be read from \"{in}\"."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Message);
        const std::string input = Dir.File("in");
        WriteBytes(input, row.Input);
        WriteBytes(Dir.File("out"), "keep me\r\n");
        Fill(row.Tag, input, Dir.File("out"));
        Script.Calls.clear();
        // The question comes first even for such a file: its content is judged after the user has
        // agreed to overwrite.
        Script.AnswerMessageBox(IDYES);
        Script.AnswerMessageBox(IDOK);
        Panel(row.Tag).Convert->Click();
        std::string message = row.Message;
        // 4 is the length of "{in}". The placeholder has to be present in every row, since replace
        // throws when find returns npos.
        message.replace(message.find("{in}"), 4, input);
        EXPECT_EQ(Script.Calls,
                  (std::vector<TDialogCall>{Question(Dir.File("out")), ErrorBox(message)}));
        EXPECT_EQ(ReadBytes(Dir.File("out")), "keep me\r\n");
        EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"in", "out"}));
    }
}

TEST(DoneNoticeTest, SaysDoneThenWhichLinesOfWhichFileWereReadPast)
{
    TSkippedLines none;
    EXPECT_EQ(DoneNotice("fw.hex", none), "Done");

    TSkippedLines one;
    // The reason is passed as a callable that returns the text, not as the text itself.
    one.Add(12, [] { return "checksum is 3F, the record says 40"; });
    EXPECT_EQ(DoneNotice("fw.hex", one), "Done\n\n1 warning about \"fw.hex\":\n"
                                         "line 12: checksum is 3F, the record says 40");

    // Line numbers are twice the count, so a notice that printed its own counter instead of the
    // line would be caught. Five lines are listed, and 250 - 5 leaves "and 245 more.".
    TSkippedLines many;
    for (int line = 1; line <= 250; ++line)
        many.Add(line * 2, [] { return "not a record"; });
    EXPECT_EQ(DoneNotice("fw.s19", many),
              "Done\n\n250 warnings about \"fw.s19\":\n"
              "line 2: not a record\nline 4: not a record\nline 6: not a record\n"
              "line 8: not a record\nline 10: not a record\nand 245 more.");

    TSkippedLines aboutTheFile;
    aboutTheFile.AddNote(7, "6 characters after the checksum");
    aboutTheFile.AddNote(0, "no end-of-file record: the file may be cut short");
    EXPECT_EQ(DoneNotice("fw.hex", aboutTheFile),
              "Done\n\n2 warnings about \"fw.hex\":\nline 7: 6 characters after the checksum\n"
              "no end-of-file record: the file may be cut short");
}

// What the progress window says: the bytes read of the input's size while it is read, then the
// output being written; a cancel's one line.
TEST(ConversionProgressTest, SaysWhatIsBeingDoneAndHowFar)
{
    // One state of a conversion and the report expected for it. Pages doubles as the switch
    // between the two phases, so a row needs no separate flag.
    struct TRow {
        std::uint64_t Size;
        std::uint64_t Read;
        std::int32_t Pages; // -1: still reading
        std::int32_t Written;
        TProgressReport Expected;
    };
    // Units are decimal and both numbers are rounded down: 312,400,000 of 755,044,365 bytes reads
    // "312 MB of 755 MB" and 413 per mille. A size of 0 means the total is unknown, so the text
    // leaves it out and the share is -1. Reading 1030 bytes of 1000 is capped at 1000. While
    // writing, 65,536 of 262,144 pages make 250, and 0 pages again give -1 rather than a division
    // by zero.
    const TRow rows[] = {
        {755'044'365, 312'400'000, -1, 0, {"Reading \"fw.hex\": 312 MB of 755 MB", 413}},
        {900'000, 1'000, -1, 0, {"Reading \"fw.hex\": 1 KB of 900 KB", 1}},
        {0, 12'000'000, -1, 0, {"Reading \"fw.hex\": 12 MB", -1}},
        {1000, 1030, -1, 0, {"Reading \"fw.hex\": 1 KB of 1 KB", 1000}},
        {755'044'365, 755'044'365, 262'144, 65'536, {"Writing \"fw.s19\"", 250}},
        {10, 10, 0, 0, {"Writing \"fw.s19\"", -1}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Expected.Text);
        TConversionProgress progress;
        progress.InputSize = row.Size;
        progress.BytesRead = row.Read;
        // A row's -1 must not reach the page count, so it becomes 0 there and just leaves Writing
        // false.
        progress.Writing = row.Pages >= 0;
        progress.PageCount = std::max(row.Pages, 0);
        progress.PagesWritten = row.Written;
        const TProgressReport report =
            ConversionProgressReport(progress, "/data/fw/fw.hex", "/data/fw/fw.s19");
        EXPECT_EQ(report.Text, row.Expected.Text);
        EXPECT_EQ(report.PerMille, row.Expected.PerMille);
    }
    // The flag says whether the output already existed, which decides between "left as it was" and
    // "was not created".
    EXPECT_EQ(CancelledMessage("fw.s19", true), "Cancelled: \"fw.s19\" was left as it was.");
    EXPECT_EQ(CancelledMessage("fw.s19", false), "Cancelled: \"fw.s19\" was not created.");
}

TEST_F(MainWindowTest, ANoticeWithLinesReadPastStillStartsWithDone)
{
    struct TRow {
        int Tag;
        std::string Input;
        std::string Output;
        std::string Notice;
    };
    const TRow rows[] = {
        {1, "\xEF\xBB\xBF:020000040001F9\r\n:01000000AB54\r\n:01000100CD31\r\n:00000001FF\r\n",
         "S30700010000ABCD7F\r\nS70500000000FA\r\n", "Done"},
        {1, ":020000021000EC\r\n:01000000AB54\r\n\xEF\xBB\xBF:01000100CD31\r\n:00000001FF\r\n",
         "S30600010000AB4D\r\nS70500000000FA\r\n",
         "Done\n\n1 warning about \"{in}\":\nline 3: not a record"},
        {2,
         "S00600004844521B\r\nS30800001000010203E2\r\n\r\nS30800001000010203E1\r\n"
         "S4030000FC\r\nS9030000FC\r\n",
         ":020000040000FA\r\n:03100000010203E7\r\n:00000001FF\r\n",
         "Done\n\n2 warnings about \"{in}\":\n"
         "line 2: checksum is E1, the record says E2\nline 5: unknown record type S4"},
        {1, ":01000000AB54\r\n:00000001FF\r\n:01000100CD31\r\n",
         "S30600000000AB4E\r\nS70500000000FA\r\n",
         "Done\n\n1 warning about \"{in}\":\nline 3: after the end-of-file record"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Input);
        const std::string input = Dir.File("in");
        WriteBytes(input, row.Input);
        // An output left by the previous row would bring up the overwrite question, for which no
        // answer is queued.
        std::filesystem::remove(Dir.File("out"));
        Fill(row.Tag, input, Dir.File("out"));
        Script.Calls.clear();
        Script.AcceptNotice();
        Panel(row.Tag).Convert->Click();
        std::string notice = row.Notice;
        // Unlike the table of unreadable files, this one has a row without the placeholder, the
        // plain "Done", so the search may find nothing.
        if (const auto at = notice.find("{in}"); at != std::string::npos)
            notice.replace(at, 4, input);
        // Dropped data is a warning, not a plain success.
        const unsigned icon = notice == "Done" ? 0 : MB_ICONWARNING;
        EXPECT_EQ(Script.Calls, (std::vector<TDialogCall>{{TDialogKind::Notice, nullptr, notice,
                                                           ApplicationName, icon}}));
        EXPECT_EQ(ReadBytes(Dir.File("out")), row.Output);
    }
}

// The file of a user's report: objcopy writes extended segment address records for an image
// between 64 KiB and 1 MiB. Both panels give the image srec_cat's family reads from it.
TEST_F(MainWindowTest, AnObjcopyImageWithSegmentAddressesConvertsBothWays)
{
    if (!HavePeerTools())
        GTEST_SKIP() << "objcopy or srec_cmp is not installed";
    // Nothing below makes sense without the image, so the test ends here if it cannot be made.
    ASSERT_TRUE(MakeObjcopySegmentImage(Dir.File("t.hex")));
    Fill(1, Dir.File("t.hex"), Dir.File("t.s19"));
    // The lower panel reads what the upper one writes, so the order of the two clicks below
    // matters. Neither output exists beforehand, so two notices are all the answers needed.
    Fill(2, Dir.File("t.s19"), Dir.File("back.hex"));
    Script.AcceptNotice();
    Script.AcceptNotice();
    Form.btConvertHex->Click();
    Form.btConvertSRec->Click();
    EXPECT_EQ(Script.Calls, (std::vector<TDialogCall>{DoneNotice(), DoneNotice()}));
    // Compares the memory images and not the text, because records may be split or addressed
    // differently and still describe the same bytes. The second comparison goes back to the
    // original file, so it covers both conversions together.
    EXPECT_TRUE(SameImage(Dir.File("t.hex"), "-intel", Dir.File("t.s19"), "-motorola"));
    EXPECT_TRUE(SameImage(Dir.File("t.hex"), "-intel", Dir.File("back.hex"), "-intel"));
}

TEST_F(MainWindowTest, AConversionErrorNamesFileAndLineAndKeepsTheOutput)
{
    const std::string input = Dir.File("fw.s19");
    const std::string output = Dir.File("fw.hex");
    WriteBytes(input, "S30800001000010203E1\r\nS2030000FC\r\n");
    WriteBytes(output, "keep me\r\n");
    Fill(2, input, output);
    Script.AnswerMessageBox(IDYES);
    Script.AnswerMessageBox(IDOK);
    Form.btConvertSRec->Click();
    ASSERT_EQ(Script.Calls.size(), 2u);
    EXPECT_EQ(Script.Calls[0], Question(output));
    // The empty start accepts any text, so this checks the kind, title and style; the full message
    // is compared on its own below.
    ExpectFailureBox(Script.Calls[1], "");
    EXPECT_EQ(Script.Calls[1].Text,
              "'$' is not a valid integer value\nIn \"" + input + "\", line 2.");
    EXPECT_EQ(ReadBytes(output), "keep me\r\n");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"", "", input, output}));
    ExpectConvertsAgain(2);
}

// A point of the window's client area: offset from the top left corner of control.
TPoint PointIn(const TControl& control, TPoint offset)
{
    // Adds the position of the control and of each container around it, and stops at the window,
    // whose own place on the screen must not count. For edOutputFileHex at (12, 104) in a panel at
    // (0, 215), the offset (100, 12) becomes (112, 331).
    TPoint at = offset;
    for (const TControl* part = &control; part->Parent(); part = part->Parent()) {
        at.X += part->BoundsRect().Left;
        at.Y += part->BoundsRect().Top;
    }
    return at;
}

// Drops are delivered to the window as the platform delivers them, so that the control under the
// pointer decides who takes them.
class DropTest : public MainWindowTest {
protected:
    // TearDown also runs when an ASSERT ends a test early, so the window is hidden before the
    // fixture's members are destroyed.
    void SetUp() override { Form.Show(); }
    void TearDown() override { Form.Hide(); }
};

TEST_F(DropTest, AFileDroppedOnAPanelIsTakenAsABrowseWouldTakeIt)
{
    WriteBytes(Dir.File("fw.hex"), "");
    WriteBytes(Dir.File("fw.s19"), "");
    struct TRow {
        TPoint At;
        std::string File;
        std::vector<std::string> Boxes;
    };
    // This point lies on the bare surface of the upper panel, above its input box at 48. The other
    // two lie on controls inside the lower panel, an output box and a button, to show that a drop
    // there counts for the panel and fills the input box, not the control that was hit.
    const TPoint upperPanel{300, 20};
    const TPoint lowerOutputBox = PointIn(*Form.edOutputFileHex, {100, 12});
    const TPoint lowerConvertButton = PointIn(*Form.btConvertSRec, {50, 10});
    const TRow rows[] = {
        {upperPanel, Dir.File("fw.hex"), {Dir.File("fw.hex"), Dir.File("fw.s19"), "", ""}},
        {lowerOutputBox, Dir.File("fw.s19"), {"", "", Dir.File("fw.s19"), Dir.File("fw.hex")}},
        {lowerConvertButton, Dir.File("fw.s19"), {"", "", Dir.File("fw.s19"), Dir.File("fw.hex")}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.File);
        // Clears both panels, so each row shows which boxes its drop filled and that the other two
        // stayed empty.
        for (int tag : {1, 2})
            Fill(tag, "", "");
        DropFiles(Form, row.At, {row.File});
        EXPECT_EQ(Boxes(), row.Boxes);
    }
    EXPECT_TRUE(Script.Calls.empty());
}

TEST_F(DropTest, SeveralFilesAFolderOrADropBesideThePanelsAreRefused)
{
    WriteBytes(Dir.File("a.hex"), "");
    WriteBytes(Dir.File("b.hex"), "");
    const std::string folder = Utf8Of(Dir.Path());
    const TPoint upperPanel{300, 20};
    const TPoint lowerInputBox = PointIn(*Form.edInputFileSRec, {100, 12});
    // Height 196 falls in the strip between the panels, below 177 and above 215.
    const TPoint betweenPanels{200, 196};
    const std::pair<TPoint, std::vector<std::string>> rows[] = {
        {upperPanel, {Dir.File("a.hex"), Dir.File("b.hex")}},
        {lowerInputBox, {folder}},
        {betweenPanels, {Dir.File("a.hex")}},
    };
    // Filled once, before the loop: refused drops leave the text alone, so the single comparison
    // at the end covers all three. A drop that was taken would have replaced one of these texts.
    Fill(1, "in 1", "out 1");
    Fill(2, "in 2", "out 2");
    for (const auto& [at, files] : rows) {
        SCOPED_TRACE(files.front());
        DropFiles(Form, at, files);
    }
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"in 1", "out 1", "in 2", "out 2"}));
    EXPECT_TRUE(Script.Calls.empty());
}

// A file given on the command line goes where its content, not its name, says it belongs, as a drop
// on that panel would take it; a file of neither format, or none at all, goes to the upper panel.
TEST_F(MainWindowTest, AFileGivenToTheProgramGoesToThePanelOfItsFormat)
{
    WriteBytes(Dir.File("fw.s19"), ReadFixture("sample.srec"));
    WriteBytes(Dir.File("srec.txt"), ReadFixture("sample.srec"));
    WriteBytes(Dir.File("fw.hex"), ReadFixture("sample.hex"));
    WriteBytes(Dir.File("notes.txt"), "flash at 0x08000000\n");
    // "srec.txt" goes to the lower panel because of its records, despite its extension.
    // "missing.s19" cannot be read, so it falls to the upper panel, where the proposed extension
    // is also s19 and the output path comes out equal to the input path.
    const std::pair<std::string, std::vector<std::string>> rows[] = {
        {"fw.s19", {"", "", Dir.File("fw.s19"), Dir.File("fw.hex")}},
        {"srec.txt", {"", "", Dir.File("srec.txt"), Dir.File("srec.hex")}},
        {"fw.hex", {Dir.File("fw.hex"), Dir.File("fw.s19"), "", ""}},
        {"notes.txt", {Dir.File("notes.txt"), Dir.File("notes.s19"), "", ""}},
        {"missing.s19", {Dir.File("missing.s19"), Dir.File("missing.s19"), "", ""}},
    };
    for (const auto& [name, boxes] : rows) {
        SCOPED_TRACE(name);
        for (int tag : {1, 2})
            Fill(tag, "", "");
        Form.OpenFile(Dir.File(name));
        EXPECT_EQ(Boxes(), boxes);
    }
    // Not even the missing file or the one in neither format brings up a dialog at this stage; the
    // paths are simply filled in.
    EXPECT_TRUE(Script.Calls.empty());
}

} // namespace
