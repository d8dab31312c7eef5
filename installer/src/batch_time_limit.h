#pragma once

#include <chrono>

// How long the shipped installer waits for one of its batch files: unpacking the bundle takes
// seconds, so a batch file that runs for minutes is stuck (a command waiting for input, say).
constexpr std::chrono::minutes kShippedBatchTimeLimit{5};

// How long the installation step waits for each of its batch files before it stops the batch
// file and gives up: kShippedBatchTimeLimit. The tests link a definition of their own that
// can set a shorter one.
std::chrono::milliseconds BatchTimeLimit();
