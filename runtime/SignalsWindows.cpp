// Windows version of the program's signal set-up: a refused write is already an error there.
#include "runtime/Signals.h"

void IgnoreWriteSignals() {}
