#include "app/Main.h"

#include "core/ImageFile.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

TfmMain* fmMain = nullptr;

namespace {

const char* const ProgramName = "Ombrelune";

// A UTF-8 path as the file system takes it on every system.
std::filesystem::path PathOf(const std::string& utf8)
{
    return std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
}

std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A size as the progress window shows it: kilobytes below 10 MB, megabytes from there.
std::string SizeText(std::uint64_t bytes)
{
    if (bytes < 10'000'000)
        return std::to_string((bytes + 999) / 1000) + " KB";
    return std::to_string((bytes + 500'000) / 1'000'000) + " MB";
}

int PerMille(std::uint64_t done, std::uint64_t total)
{
    if (total == 0)
        return -1;
    return static_cast<int>(std::min<std::uint64_t>(1000, done * 1000 / total));
}

// The captions of one panel: its group box, and the labels of its input and output boxes.
struct TPanelCaptions {
    const char* GroupBox;
    const char* InputLabel;
    const char* OutputLabel;
};

// The form's members that hold one panel's controls.
struct TPanelControls {
    TGroupBox*& GroupBox;
    TLabel*& InputLabel;
    TLabel*& OutputLabel;
    TEdit*& Input;
    TEdit*& Output;
    TButton*& Convert;
    TButton*& Browse;
};

// Builds one panel of the form, top pixels from its top, into the members given; both of its
// buttons carry tag. The two panels are laid out alike.
void BuildPanel(TForm* form, int top, int tag, const TPanelCaptions& captions,
                const TPanelControls& controls)
{
    controls.GroupBox = new TGroupBox(form);
    controls.GroupBox->SetBounds(0, top, 455, 177);
    controls.GroupBox->SetCaption(captions.GroupBox);
    controls.InputLabel = new TLabel(controls.GroupBox);
    controls.InputLabel->SetPosition(16, 24);
    controls.InputLabel->SetCaption(captions.InputLabel);
    controls.OutputLabel = new TLabel(controls.GroupBox);
    controls.OutputLabel->SetPosition(16, 80);
    controls.OutputLabel->SetCaption(captions.OutputLabel);
    controls.Input = new TEdit(controls.GroupBox);
    controls.Input->SetBounds(12, 48, 405, 24);
    controls.Output = new TEdit(controls.GroupBox);
    controls.Output->SetBounds(12, 104, 433, 24);
    controls.Convert = new TButton(controls.GroupBox);
    controls.Convert->SetBounds(136, 136, 169, 33);
    controls.Convert->SetCaption("Convert");
    controls.Convert->Tag = tag;
    controls.Browse = new TButton(controls.GroupBox);
    controls.Browse->SetBounds(416, 48, 33, 25);
    controls.Browse->SetCaption("...");
    controls.Browse->Tag = tag;
}

} // namespace

TfmMain::TfmMain()
{
    SetClientSize(455, 392);

    BuildPanel(
        this, 0, 1, {"Intel Hex to Motorola SRec", "Input HEX file:", "Output SREC file:"},
        {GroupBox1, Label1, Label2, edInputFileHex, edOutputFileSRec, btConvertHex, btOpenFileHex});
    BuildPanel(this, 215, 2, {"Motorola SRec to Intel Hex", "Input SREC file:", "Output HEX file:"},
               {GroupBox2, Label3, Label4, edInputFileSRec, edOutputFileHex, btConvertSRec,
                btOpenSRecFile});

    OpenDialog1 = new TOpenDialog(this);

    SetTabOrder({edInputFileHex, edOutputFileSRec, btConvertHex, btOpenFileHex, edInputFileSRec,
                 edOutputFileHex, btConvertSRec, btOpenSRecFile});

    // What a screen reader announces: each box by its label, and each button by what it does,
    // since "..." and two buttons both called "Convert" do not say it.
    Label1->SetFocusControl(edInputFileHex);
    Label2->SetFocusControl(edOutputFileSRec);
    Label3->SetFocusControl(edInputFileSRec);
    Label4->SetFocusControl(edOutputFileHex);
    btOpenFileHex->SetAccessibleName("Browse for the input HEX file");
    btConvertHex->SetAccessibleName("Convert Intel HEX to S-records");
    btOpenSRecFile->SetAccessibleName("Browse for the input SREC file");
    btConvertSRec->SetAccessibleName("Convert S-records to Intel HEX");

    btConvertHex->OnClick = [this](TObject* sender) { btConvertHexClick(sender); };
    btConvertSRec->OnClick = [this](TObject* sender) { btConvertHexClick(sender); };
    btOpenFileHex->OnClick = [this](TObject* sender) { btOpenFileHexClick(sender); };
    btOpenSRecFile->OnClick = [this](TObject* sender) { btOpenFileHexClick(sender); };
    const auto dropFile = [this](TObject* sender, const std::string& fileName) {
        GroupBoxDropFile(sender, fileName);
    };
    GroupBox1->OnDropFile = dropFile;
    GroupBox2->OnDropFile = dropFile;
    edInputFileHex->OnExit = [this](TObject* sender) { edInputFileExit(sender); };
    edInputFileSRec->OnExit = [this](TObject* sender) { edInputFileExit(sender); };

    // Each filter ends in "All files", for the images whose names have other extensions.
    Panels[0] = {edInputFileHex, edOutputFileSRec, "s19", "Intel HEX (*.hex)|*hex|All files|*",
                 TDirection::HexToSRec};
    Panels[1] = {edInputFileSRec, edOutputFileHex, "hex",
                 "Motorola SRec (*.srec;*.s19;*.s28;*.s37;*.mot)|*.srec;*.s19;*.s28;*.s37;*.mot|"
                 "All files|*",
                 TDirection::SRecToHex};

    FormCreate(this);
}

void TfmMain::FormCreate(TObject*)
{
    SetCaption(ProgramName);
}

const TfmMain::TPanel* TfmMain::PanelOf(int tag) const
{
    if (tag == 1 || tag == 2)
        return &Panels[tag - 1];
    return nullptr;
}

void TfmMain::btOpenFileHexClick(TObject* sender)
{
    if (const auto* button = dynamic_cast<TButton*>(sender))
        SelectFiles(button->Tag);
}

void TfmMain::btConvertHexClick(TObject* sender)
{
    if (const auto* button = dynamic_cast<TButton*>(sender))
        Convert(button->Tag);
}

void TfmMain::GroupBoxDropFile(TObject* sender, const std::string& fileName)
{
    if (sender == GroupBox1)
        TakeInputFile(Panels[0], fileName);
    else if (sender == GroupBox2)
        TakeInputFile(Panels[1], fileName);
}

void TfmMain::edInputFileExit(TObject* sender)
{
    for (const TPanel& panel : Panels)
        if (sender == panel.Input)
            ProposeOutput(panel);
}

void TfmMain::OpenFile(const std::string& fileName)
{
    TImageFile image;
    try {
        LoadImageFile(fileName, image);
    } catch (const Exception&) {
        image.Format = TFileFormat::None;
    }
    GroupBoxDropFile(image.Format == TFileFormat::SRecord ? GroupBox2 : GroupBox1, fileName);
}

void TfmMain::SelectFiles(int tag)
{
    const TPanel* panel = PanelOf(tag);
    if (!panel)
        return;
    OpenDialog1->Filter = panel->Filter;
    OpenDialog1->InitialDir = InputFolder(panel->Input->Text());
    if (!OpenDialog1->Execute())
        return;
    TakeInputFile(*panel, OpenDialog1->FileName);
}

void TfmMain::TakeInputFile(const TPanel& panel, const std::string& fileName)
{
    panel.Input->SetText(fileName);
    panel.Output->SetText(MakeOutputName(fileName, panel.Extension));
}

void TfmMain::ProposeOutput(const TPanel& panel)
{
    const std::string input = panel.Input->Text();
    if (!input.empty() && panel.Output->Text().empty())
        panel.Output->SetText(MakeOutputName(input, panel.Extension));
}

void TfmMain::Convert(int tag)
{
    const TPanel* panel = PanelOf(tag);
    if (!panel)
        return;
    ProposeOutput(*panel);
    const std::string inputPath = panel->Input->Text();
    const std::string outputPath = panel->Output->Text();
    if (!FileExists(inputPath)) {
        MessageBox(this, "File " + inputPath + " is not exists", ProgramName, MB_OK | MB_ICONERROR);
        return;
    }
    const bool outputExists = FileExists(outputPath);
    if (outputExists &&
        MessageBox(this, "File " + outputPath + " already exists\rDo you want rewrite it?",
                   ProgramName, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Only the file the user agreed to lose is replaced: one that appears during the run is not.
    TConversionProgress progress;
    TConversionOptions options;
    options.ReplaceExisting = outputExists;
    options.Progress = &progress;
    TConversionResult result;
    bool cancelled = false;
    const bool closing = RunInBackground(
        *this, {[&] {
                    try {
                        result = RunConversion(panel->Direction, inputPath, outputPath, options);
                    } catch (const EConversionCancelled&) {
                        cancelled = true;
                    }
                },
                [&] { return ConversionProgressReport(progress, inputPath, outputPath); },
                [&] { progress.Cancel(); }});
    if (closing) {
        Close();
        return;
    }
    if (cancelled) {
        MessageBox(this, CancelledMessage(outputPath, outputExists), ProgramName,
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (result.Outcome == TConversionResult::TOutcome::NoInput) {
        MessageBox(this, "Opening file " + inputPath + " is failed", ProgramName,
                   MB_OK | MB_ICONERROR);
        return;
    }
    if (result.Outcome == TConversionResult::TOutcome::NoRecords) {
        MessageBox(this, NoRecordMessage(tag, inputPath, result.HoldsOtherFormat), ProgramName,
                   MB_OK | MB_ICONERROR);
        return;
    }
    ShowMessage(DoneNotice(inputPath, result.SkippedLines),
                result.SkippedLines.Empty() ? 0 : MB_ICONWARNING);
}

std::string MakeOutputName(const std::string& path, const std::string& extension)
{
    const std::size_t fullStop = path.rfind('.');
    if (fullStop == std::string::npos)
        return extension;
    return path.substr(0, fullStop + 1) + extension;
}

std::string InputFolder(const std::string& inputPath)
{
    if (inputPath.empty())
        return {};
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(PathOf(inputPath), error).parent_path();
    if (error || !std::filesystem::is_directory(folder, error))
        return {};
    return Utf8Of(folder);
}

TProgressReport ConversionProgressReport(const TConversionProgress& progress,
                                         const std::string& inputPath,
                                         const std::string& outputPath)
{
    if (progress.Writing)
        return {"Writing \"" + Utf8Of(PathOf(outputPath).filename()) + "\"",
                PerMille(static_cast<std::uint64_t>(progress.PagesWritten.load()),
                         static_cast<std::uint64_t>(progress.PageCount.load()))};
    const std::uint64_t size = progress.InputSize;
    const std::uint64_t read = std::min(progress.BytesRead.load(), size ? size : UINT64_MAX);
    std::string text =
        "Reading \"" + Utf8Of(PathOf(inputPath).filename()) + "\": " + SizeText(read);
    if (size > 0)
        text += " of " + SizeText(size);
    return {text, PerMille(read, size)};
}

std::string CancelledMessage(const std::string& outputPath, bool outputExisted)
{
    return "Cancelled: \"" + outputPath + "\" " +
           (outputExisted ? "was left as it was." : "was not created.");
}

std::string NoRecordMessage(int tag, const std::string& inputPath, bool holdsOther)
{
    std::string text = (tag == 1 ? "No Intel HEX record could be read from \""
                                 : "No S-record could be read from \"") +
                       inputPath + "\".";
    if (holdsOther)
        text += tag == 1 ? "\nIt holds S-records: convert it in the lower panel."
                         : "\nIt holds Intel HEX records: convert it in the upper panel.";
    return text;
}

std::string DoneNotice(const std::string& inputPath, const TSkippedLines& skipped)
{
    if (skipped.Empty())
        return "Done";
    const std::int64_t count = skipped.Count();
    std::string text = "Done\n\n" + std::to_string(count) +
                       (count == 1 ? " warning" : " warnings") + " about \"" + inputPath + "\":";
    const auto& kept = skipped.KeptLines();
    const std::size_t shown = std::min(kept.size(), NoticeSkippedLines);
    for (std::size_t k = 0; k < shown; ++k) {
        text += '\n';
        if (kept[k].Line > 0)
            text += "line " + std::to_string(kept[k].Line) + ": ";
        text += kept[k].Reason;
    }
    const std::int64_t more = count - static_cast<std::int64_t>(shown);
    if (more > 0)
        text += "\nand " + std::to_string(more) + " more.";
    return text;
}
