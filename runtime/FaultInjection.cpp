#include "runtime/FaultInjection.h"

#include <array>

namespace FaultInjection {
namespace {

// Countdown per kind of call: 0 is disarmed, n fails the nth call from now.
std::array<int, OsFile::OsCallKinds> Countdown{};

int& CountdownOf(TOsCall call)
{
    return Countdown[static_cast<std::size_t>(call)];
}

} // namespace

void FailAt(TOsCall call, int nth)
{
    CountdownOf(call) = nth;
}

void Clear()
{
    Countdown.fill(0);
}

bool ShouldFail(TOsCall call)
{
    int& countdown = CountdownOf(call);
    if (countdown == 0)
        return false;
    return --countdown == 0;
}

} // namespace FaultInjection
