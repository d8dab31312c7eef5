#pragma once

#include <functional>
#include <string>
#include <vector>

// The full path of an executable file of that name in the folders of PATH; empty if none.
std::string FindProgram(const std::string& name);

// Starts the program command[0] with the arguments that follow; does not wait for it.
void StartProgram(const std::vector<std::string>& command);

// Runs the program command[0] with the arguments that follow and waits for it; true when it
// exits with status 0.
bool RunProgram(const std::vector<std::string>& command);

// Runs body in a process of its own, detached from this one (new session, standard input from
// /dev/null), that ends with body's result; returns at once. Not a thread: the work goes on
// after this program has ended, as a started batch file does.
void RunDetached(const std::function<int()>& body);
