// Work that takes time, run on a helper thread while its window stays alive.
#pragma once

#include "ui/Controls.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

// How far the work has come, as the progress window shows it.
struct TProgressReport {
    // One line: what is being done, and how much of it.
    std::string Text;
    // 0 to 1000; -1 while the size of the work is not known.
    int PerMille = -1;
};

// The three sides of a piece of work: Work runs on a helper thread; Progress and Cancel are called
// on the window's thread while it runs. After Cancel, Work should end soon, by returning or
// throwing.
struct TBackgroundTask {
    std::function<void()> Work;
    std::function<TProgressReport()> Progress;
    std::function<void()> Cancel;
};

// Runs task.Work on a helper thread and returns once it has ended, throwing again what it threw.
// Work that ends within ShortWork changes nothing on screen. Longer work disables every control of
// form and shows a busy cursor over it while the window goes on repainting and answering; after
// ProgressDelay a progress window shows task.Progress with a Cancel button. Cancel, that window's
// close box, Escape in it, and closing form all call task.Cancel. When form was asked to close,
// the answer is true: the caller finishes without further questions and then closes it. The
// controls, and the focus among them, are as they were when this returns.
bool RunInBackground(TForm& form, const TBackgroundTask& task);

inline constexpr std::chrono::milliseconds ShortWork{100};
inline constexpr std::chrono::milliseconds ProgressDelay{500};
// How often the progress window is brought up to date.
inline constexpr std::chrono::milliseconds ProgressInterval{100};

// The progress window's caption: the form's caption and how far the work has come, "Ombrelune -
// 37%", or the form's caption alone while that is not known.
std::string ProgressCaption(const std::string& formCaption, int perMille);

// What the front end supplies: keeps form alive, as RunInBackground says, from when the work has
// taken ShortWork until finished turns true (it is set on the helper thread); started is when the
// work began. Answers whether form was asked to close meanwhile.
bool KeepAliveUntilFinished(TForm& form, const TBackgroundTask& task,
                            const std::atomic<bool>& finished,
                            std::chrono::steady_clock::time_point started);
