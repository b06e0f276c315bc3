// A helper thread for the work that can run beside a conversion: writing the output's buffers,
// reading the input ahead, preparing the memory image's storage.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One thread that runs the jobs its owner hands it, one at a time, in the order given. A job must
// not throw; it reports through what it captured, which the owner reads after Wait. Everything a
// job touches is the job's alone until the owner's next Start or Wait returns.
class TWorker {
public:
    // Starts the thread; raises std::system_error when the system cannot (see TryStart).
    TWorker();
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;
    // Lets the job under way, if any, end; then ends the thread.
    ~TWorker();

    // A worker when helper threads are allowed (Parallelism) and the system can start one; nullptr
    // otherwise, and the caller does the work itself.
    static std::unique_ptr<TWorker> TryStart();

    // Waits for the job under way, if any, then starts job.
    void Start(std::function<void()> job);
    // Waits until the job under way, if any, has ended.
    void Wait();

private:
    void Run();

    std::mutex Mutex;
    std::condition_variable Changed;
    std::function<void()> Job; // the job under way or about to start; empty when idle
    bool Stopping = false;
    std::thread Thread; // last: it starts once the members above exist
};
