#include "ui/Background.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

bool RunInBackground(TForm& form, const TBackgroundTask& task)
{
    const auto started = std::chrono::steady_clock::now();
    std::atomic<bool> finished{false};
    std::mutex lock;
    std::condition_variable ended;
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            task.Work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        ended.notify_one();
    });
    bool closeRequested = false;
    {
        std::unique_lock<std::mutex> guard(lock);
        ended.wait_for(guard, ShortWork, [&] { return finished.load(); });
    }
    if (!finished)
        closeRequested = KeepAliveUntilFinished(form, task, finished, started);
    helper.join();
    if (failure)
        std::rethrow_exception(failure);
    return closeRequested;
}

std::string ProgressCaption(const std::string& formCaption, int perMille)
{
    if (perMille < 0)
        return formCaption;
    return formCaption + " - " + std::to_string(perMille / 10) + "%";
}
