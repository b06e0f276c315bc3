// The main window: two panels, one per direction of conversion, and the conversion command.
#pragma once

#include "core/Conversion.h"
#include "core/ConversionProgress.h"
#include "ui/Background.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

#include <cstddef>
#include <string>

// The program's one window. The texts of its four edit boxes are the whole state of the program.
// Tag 1 is the upper panel (Intel HEX to S-records), tag 2 the lower one (S-records to Intel HEX).
class TfmMain : public TForm {
public:
    TfmMain();

    TGroupBox* GroupBox1;
    TEdit* edInputFileHex;
    TLabel* Label1;
    TLabel* Label2;
    TOpenDialog* OpenDialog1;
    TEdit* edOutputFileSRec;
    TButton* btConvertHex;
    TButton* btOpenFileHex;
    TGroupBox* GroupBox2;
    TLabel* Label3;
    TLabel* Label4;
    TEdit* edInputFileSRec;
    TEdit* edOutputFileHex;
    TButton* btConvertSRec;
    TButton* btOpenSRecFile;

    // Sets the caption; runs once the controls are built, before the window is first shown.
    void FormCreate(TObject* sender);
    // Both browse buttons: selects files for the sender's tag. Does nothing unless the sender is
    // a push button.
    void btOpenFileHexClick(TObject* sender);
    // Both Convert buttons: converts for the sender's tag. Does nothing unless the sender is a
    // push button.
    void btConvertHexClick(TObject* sender);
    // Both panels: a file dropped on a panel is taken as a confirmed browse would take it.
    void GroupBoxDropFile(TObject* sender, const std::string& fileName);
    // A file given to the program (named on its command line, as a file manager's "Open with"
    // names it) is taken as if dropped on the panel whose format it holds: the lower one for
    // S-records, the upper one for Intel HEX and for a file of neither format or unreadable.
    void OpenFile(const std::string& fileName);

    // Both input boxes: an input left with an empty output box beside it proposes its output.
    void edInputFileExit(TObject* sender);

    // Lets the user pick the panel's input file, starting in the folder of the input box's path
    // when there is one; on confirmation fills the panel's input box with it and its output box
    // with the proposed output name. Cancelling changes nothing.
    void SelectFiles(int tag);
    // Converts the panel's input file into its output file, asking before an existing output
    // is replaced, and reports the outcome. An empty output box first gets the proposed output.
    // The conversion runs while the window stays alive, with progress and Cancel when it takes
    // time; a cancelled one writes nothing and says so. Closing the window meanwhile cancels the
    // conversion and then closes it. Failures while converting pass to the caller.
    void Convert(int tag);

private:
    // What one panel is made of and what it converts.
    struct TPanel {
        TEdit* Input;
        TEdit* Output;
        const char* Extension;
        const char* Filter;
        TDirection Direction;
    };

    // The panel of a tag; nullptr for a tag that has none.
    const TPanel* PanelOf(int tag) const;
    void TakeInputFile(const TPanel& panel, const std::string& fileName);
    // Fills the panel's output box with the proposed output when it is empty and the input box
    // is not; a non-empty output box is never changed.
    static void ProposeOutput(const TPanel& panel);

    TPanel Panels[2];
};

extern TfmMain* fmMain;

// The proposed output path: path up to and including its last full stop, folder names
// included, followed by extension; extension alone when path has no full stop.
std::string MakeOutputName(const std::string& path, const std::string& extension);

// The folder the open dialog starts in for the path in an input box: the absolute folder of that
// path when it exists (a relative path is taken from the current folder), empty otherwise.
std::string InputFolder(const std::string& inputPath);

// What the progress window shows of a conversion from inputPath to outputPath: the input's bytes
// read of its size ("Reading "fw.hex": 312 MB of 637 MB"), then the output's pages written
// ("Writing "fw.s19""), each file named without its folder.
TProgressReport ConversionProgressReport(const TConversionProgress& progress,
                                         const std::string& inputPath,
                                         const std::string& outputPath);

// The one line that tells of a cancelled conversion: nothing was written, and an output that was
// there is as it was.
std::string CancelledMessage(const std::string& outputPath, bool outputExisted);

// The error of a conversion that read not one record of its panel's format from a file of text:
// "No Intel HEX record could be read from "fw.s19"." (tag 1) or "No S-record could be read from
// ..." (tag 2), and, when the file holds records of the other panel's format, a second line that
// sends the user there.
std::string NoRecordMessage(int tag, const std::string& inputPath, bool holdsOther);

// The most warnings that the notice names one by one.
inline constexpr std::size_t NoticeSkippedLines = 5;

// The notice that ends a conversion: "Done" alone when the load of the input reported nothing.
// Otherwise "Done", a blank line, how many warnings about which file, and the first
// NoticeSkippedLines of them, each with its line number (none for one about the whole file) and
// reason, then how many more there are.
std::string DoneNotice(const std::string& inputPath, const TSkippedLines& skipped);
