#pragma once

#include <string>

// True when the process runs with administrator rights: the token's elevation on Windows, an
// effective user id of 0 elsewhere. A failed query counts as not elevated.
bool IsProcessElevated();

// Starts the program once more with administrator rights and without arguments ("runas"); does
// not wait and does not learn whether it started. Elsewhere than on Windows the program runs
// through pkexec or, without it, "sudo -n"; with neither nothing is started.
void RelaunchElevated(const std::string& programPath);

// Starts a batch file with administrator rights and hidden ("runas", SW_HIDE); does not wait.
// Elsewhere than on Windows a detached process runs it through the installer's own batch
// interpreter, with the rights of this process, which MyApp elevates before it installs.
void StartBatchFileElevated(const std::string& batchPath);
