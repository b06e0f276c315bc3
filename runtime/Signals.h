// How each program sets up its process before anything else, so that a write the system refuses
// is an error the program reports rather than a signal that ends it on the spot.
#pragma once

// Sets the signals that the system sends for a refused write to be ignored: SIGXFSZ (a write past
// the file-size limit, which then fails with "File too large") and SIGPIPE (a write to a pipe
// nobody reads, which then fails with "Broken pipe"). The program then abandons its temporary
// output and says what failed, instead of dying with the temporary file left beside the target.
// Each program's entry calls it first. Windows has no such signals: there it does nothing.
void IgnoreWriteSignals();
