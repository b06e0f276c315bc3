#include "runtime/FaultInjection.h"

#include <array>
#include <csignal>

namespace FaultInjection {
namespace {

// Countdown per kind of call: 0 is disarmed, n fails the nth call from now.
std::array<int, OsFile::OsCallKinds> Countdown{};
std::array<int, OsFile::OsCallKinds> StopCountdown{};

int& CountdownOf(TOsCall call)
{
    return Countdown[static_cast<std::size_t>(call)];
}

// Counts the call down; true when it is the chosen one.
bool CountDown(int& countdown)
{
    if (countdown == 0)
        return false;
    return --countdown == 0;
}

} // namespace

void FailAt(TOsCall call, int nth)
{
    CountdownOf(call) = nth;
}

void StopAt(TOsCall call, int nth)
{
    StopCountdown[static_cast<std::size_t>(call)] = nth;
}

void Clear()
{
    Countdown.fill(0);
    StopCountdown.fill(0);
}

bool ShouldFail(TOsCall call)
{
#ifdef SIGSTOP
    if (CountDown(StopCountdown[static_cast<std::size_t>(call)]))
        std::raise(SIGSTOP);
#endif
    return CountDown(CountdownOf(call));
}

} // namespace FaultInjection
