#pragma once

#include "run_outcome.h"

#include <chrono>
#include <string>

// True when the process runs with administrator rights: the token's elevation on Windows, an
// effective user id of 0 elsewhere. A failed query counts as not elevated.
bool IsProcessElevated();

// Starts the program once more with administrator rights and without arguments ("runas"); does
// not wait. On Windows it does not learn whether the copy started and returns true. Elsewhere
// the program runs through pkexec or, without it, "sudo -n"; false, with the reason in problem,
// when there is neither or it cannot be started.
bool RelaunchElevated(const std::string& programPath, std::string& problem);

// Runs a batch file with administrator rights and hidden ("runas", SW_HIDE) and waits for it to
// end, at most for the time limit; a batch file still running then is stopped with the programs
// it started. Elsewhere than on Windows the installer's own batch interpreter runs it in this
// process, which MyApp elevates before it installs.
RunOutcome RunBatchFileElevated(const std::string& batchPath, std::chrono::milliseconds timeLimit);
