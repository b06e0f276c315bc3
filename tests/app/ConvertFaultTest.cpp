// Every failure point of a conversion, met through the real window: the Convert button is
// clicked, the overwrite question is answered Yes, and the top-level handler's error box is what
// the user sees; never "Done", and nothing on disk changes. The window keeps its paths and converts
// again with them.
#include "app/Main.h"

#include "ConversionFaults.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

const std::string Title = "Ombrelune";
const std::string ApplicationName = OMBRELUNE_TEST_EXECUTABLE;

class WindowFaultTest : public testing::TestWithParam<TFaultCase> {
protected:
    struct TPanelView {
        TEdit* Input;
        TEdit* Output;
        TButton* Convert;
    };

    TPanelView PanelOf(TDirection direction)
    {
        if (direction == TDirection::HexToSRec)
            return {Form.edInputFileHex, Form.edOutputFileSRec, Form.btConvertHex};
        return {Form.edInputFileSRec, Form.edOutputFileHex, Form.btConvertSRec};
    }

    // Clicks the panel's Convert button, answers the overwrite question Yes, and answers what
    // comes after it.
    TDialogCall Convert(const TFaultScene& scene, bool expectDone)
    {
        Script.Calls.clear();
        Script.AnswerMessageBox(IDYES);
        if (expectDone)
            Script.AcceptNotice();
        else
            Script.AnswerMessageBox(IDOK);
        PanelOf(scene.Direction).Convert->Click();
        const TDialogCall question = {TDialogKind::MessageBox, &Form,
                                      "File " + scene.Output +
                                          " already exists\rDo you want rewrite it?",
                                      Title, MB_YESNO | MB_ICONQUESTION};
        EXPECT_EQ(Script.Calls.size(), 2u);
        EXPECT_EQ(Script.Calls.front(), question);
        return Script.Calls.back();
    }

    TScriptedDialogs Script;
    TfmMain Form;
};

// What a dialog told the user, for the fault table.
std::string Shown(const TDialogCall& call)
{
    return call.Kind == TDialogKind::Notice ? "notice \"" + call.Text + "\""
                                            : "error box `" + call.Text + "`";
}

TEST_P(WindowFaultTest, ShowsTheErrorNotDoneAndLosesNothing)
{
    const auto& [point, direction] = GetParam();
    TFaultScene scene(direction, point.Real);
    if (!scene.Unavailable().empty())
        GTEST_SKIP() << scene.Unavailable();
    const TPanelView panel = PanelOf(direction);
    panel.Input->SetText(scene.Input);
    panel.Output->SetText(scene.Output);

    TDialogCall after;
    {
        TFaultInForce fault(point);
        after = Convert(scene, point.Succeeds());
    }
    if (point.Succeeds()) {
        EXPECT_EQ(after.Kind, TDialogKind::Notice);
        EXPECT_EQ(after.Text, "Done");
        scene.ExpectConverted();
    } else {
        // The top-level handler's box: the failure's own message, the application's title.
        EXPECT_EQ(after.Kind, TDialogKind::MessageBox);
        EXPECT_EQ(after.Text, scene.Expand(point.Message));
        EXPECT_EQ(after.Caption, ApplicationName);
        EXPECT_EQ(after.Style, MB_OK | MB_ICONERROR);
        scene.ExpectNothingLost();
    }
    EXPECT_EQ(panel.Input->Text(), scene.Input);
    EXPECT_EQ(panel.Output->Text(), scene.Output);
    TFaultOutcome outcome{Shown(after), scene.DescribeDisk(), ""};

    // The same click once the fault is gone.
    scene.Unlock();
    const TDialogCall again = Convert(scene, true);
    EXPECT_EQ(again.Kind, TDialogKind::Notice);
    EXPECT_EQ(again.Text, "Done");
    scene.ExpectConverted();
    outcome.Again = Shown(again);
    RecordFaultOutcome(point, "window", scene, outcome);
}

INSTANTIATE_TEST_SUITE_P(EveryFailurePoint, WindowFaultTest,
                         testing::ValuesIn(EveryFaultCase(TFrontEnd::Window)), FaultCaseName);

} // namespace
