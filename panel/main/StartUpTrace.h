#pragma once
// The start-up trace: with CALDER_STARTUP_TRACE=1 in the environment each
// traced step writes one debug line, "[Calder] start-up trace: <ms> <step>",
// with the milliseconds since the process was created. The start-up
// benchmark reads these lines to show where the time goes; without the
// variable nothing is written. With CALDER_STARTUP_TRACE=2 each step also
// opens an event named "calder-startup-trace <step>" (there is none), so that
// Wine's server log (WINEDEBUG=+server) marks where each step's requests end:
// bench/startup/server_requests.py counts them.
void StartUpTrace(const wchar_t* step);
// Until this is called the lines are kept, with the times of their steps,
// and written here: a debug line waits for whoever listens to it, which
// would slow the start-up being timed. Later lines are written at once.
void StartUpTraceFlush();
