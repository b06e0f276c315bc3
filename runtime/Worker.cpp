#include "runtime/Worker.h"

#include "runtime/Parallelism.h"

#include <system_error>

TWorker::TWorker() : Thread([this] { Run(); }) {}

TWorker::~TWorker()
{
    {
        std::lock_guard lock(Mutex);
        Stopping = true;
    }
    Changed.notify_all();
    Thread.join();
}

std::unique_ptr<TWorker> TWorker::TryStart()
{
    if (!Parallelism::HelperThreadsAllowed())
        return nullptr;
    try {
        return std::make_unique<TWorker>();
    } catch (const std::system_error&) {
        return nullptr;
    }
}

void TWorker::Start(std::function<void()> job)
{
    std::unique_lock lock(Mutex);
    Changed.wait(lock, [this] { return !Job; });
    Job = std::move(job);
    Changed.notify_all();
}

void TWorker::Wait()
{
    std::unique_lock lock(Mutex);
    Changed.wait(lock, [this] { return !Job; });
}

// A job handed over before the owner stopped the worker still runs.
void TWorker::Run()
{
    std::unique_lock lock(Mutex);
    for (;;) {
        Changed.wait(lock, [this] { return Job || Stopping; });
        if (!Job)
            return;
        lock.unlock();
        Job();
        lock.lock();
        Job = nullptr;
        Changed.notify_all();
    }
}
