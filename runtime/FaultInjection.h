// Test seam: makes a chosen operating-system call of the text file fail, so that tests can show
// what every failure leaves on disk. Only the build of the operating-system calls for test
// executables has it (their property OMBRELUNE_FAULT_INJECTION); the programs users run do not.
#pragma once

#include "runtime/OsFile.h"

namespace FaultInjection {

using OsFile::TOsCall;

// The nth call of that kind from now on (1 for the next one) fails with an input/output error.
void FailAt(TOsCall call, int nth);
// Disarms every armed failure.
void Clear();
// Called by the platform layer before each call: true when this call must fail.
bool ShouldFail(TOsCall call);

} // namespace FaultInjection
