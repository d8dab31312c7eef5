#pragma once

#include "run_outcome.h"

#include <chrono>
#include <string>
#include <vector>

// The full path of an executable file of that name in the folders of PATH; empty if none.
std::string FindProgram(const std::string& name);

// Starts the program command[0] with the arguments that follow; does not wait for it. False when
// it cannot be started.
bool StartProgram(const std::vector<std::string>& command);

// Runs the program command[0] with the arguments that follow, in a process group of its own, and
// waits for it until the time limit; then it kills the group: the program and what it started.
RunOutcome RunProgram(const std::vector<std::string>& command, std::chrono::milliseconds timeLimit);
