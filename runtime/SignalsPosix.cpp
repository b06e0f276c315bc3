// POSIX version of the program's signal set-up.
#include "runtime/Signals.h"

#include <csignal>

void IgnoreWriteSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}
