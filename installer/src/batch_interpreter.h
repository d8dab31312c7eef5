#pragma once

#include "run_outcome.h"

#include <chrono>
#include <string>
#include <vector>

// Runs the installer's batch files and its uninstall script where there is no Windows command
// processor. It knows exactly the command forms the installer writes, each line a list of
// commands joined by " & " as the command processor reads them (a leading "@" is allowed):
//   tar -xf "ARCHIVE" -C "FOLDER"                  the system's tar program, paths taken literally
//   REG ADD "KEY" /t REG_SZ /v NAME /d "DATA" /f   a string value, in the file-based registry
//   REG DELETE "KEY" /f                            a key with everything below it
//   RD /S /Q "FOLDER"                              a folder with everything in it
// Paths must be absolute, and RD never removes the root folder. Any other command is refused
// and not run. As with the command processor, a failed command does not stop the ones after it.
// A text gets a time limit as a batch file does: a program that still runs when it is up is
// killed with what it started, and no command after it runs. Messages about failed, refused and
// stopped commands go to the standard error stream.

// Splits one command into its arguments as Windows programs read their command lines: blanks
// separate arguments, double quotes group, and backslashes before a double quote escape it.
std::vector<std::string> SplitArguments(const std::string& command);

// Runs every command of the text within the time limit; Succeeded when all of them succeeded.
RunOutcome RunBatchText(const std::string& text, std::chrono::milliseconds timeLimit);

// Reads the file whole and runs it as RunBatchText does; Failed when it cannot be read.
RunOutcome RunBatchFile(const std::string& path, std::chrono::milliseconds timeLimit);
