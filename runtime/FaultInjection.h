// Test seam: makes a chosen operating-system call of the byte streams fail, so that tests can show
// what every failure leaves on disk. Only the build of the operating-system calls for test
// executables has it (their property OMBRELUNE_FAULT_INJECTION); the programs users run do not.
#pragma once

#include "runtime/OsFile.h"

namespace FaultInjection {

using OsFile::TOsCall;

// The nth call of that kind from now on (1 for the next one) fails with an input/output error.
void FailAt(TOsCall call, int nth);
// Before the nth call of that kind from now on, the process stops itself (SIGSTOP, where the
// system has it), so that a test can act at that point of an output (take its name, send a
// signal) and then let it go on. The call itself is made as usual.
void StopAt(TOsCall call, int nth);
// Disarms every armed failure and stop.
void Clear();
// Called by the platform layer before each call: true when this call must fail. Stops the
// process first when a stop is armed for this call.
bool ShouldFail(TOsCall call);

} // namespace FaultInjection
