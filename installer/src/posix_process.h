#pragma once

#include <string>
#include <vector>

// The full path of an executable file of that name in the folders of PATH; empty if none.
std::string FindProgram(const std::string& name);

// Starts the program command[0] with the arguments that follow; does not wait for it. False when
// it cannot be started.
bool StartProgram(const std::vector<std::string>& command);

// Runs the program command[0] with the arguments that follow and waits for it; true when it
// exits with status 0.
bool RunProgram(const std::vector<std::string>& command);
