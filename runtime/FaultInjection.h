// Test seam: makes a chosen operating-system call of the text file fail, so that tests can show
// what every failure leaves on disk. Inactive unless a test arms it.
#pragma once

namespace FaultInjection {

enum class TOsCall { Open, Read, Write, Sync, Rename, Close };

// The nth call of that kind from now on (1 for the next one) fails with an input/output error.
void FailAt(TOsCall call, int nth);
// Disarms every armed failure.
void Clear();
// Called by the platform layer before each call: true when this call must fail.
bool ShouldFail(TOsCall call);

} // namespace FaultInjection
