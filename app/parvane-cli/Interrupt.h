#pragma once

namespace cli {

// Ctrl+C (SIGINT) and SIGTERM during a long command: the first asks the work
// under way to stop as the window's Cancel does, so its temporary files go;
// a second one ends the program at once, leaving parts that the next write
// to the same output removes.
void CatchInterrupts();

// The signal that asked the work to stop, 0 while none did. Safe from any
// thread.
int InterruptSignal();

// The exit code of a program stopped by signal: 130 for SIGINT, 143 for
// SIGTERM, as a shell reports a program the signal ended.
int InterruptExitCode(int signal);

} // namespace cli
