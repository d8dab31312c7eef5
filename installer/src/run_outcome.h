#pragma once

// How a program or a batch file that the installer waited for ended.
enum class RunOutcome
{
    Succeeded, // ended with status 0
    Failed,    // could not be started, or ended with another status
    TimedOut,  // still ran when its time was up: stopped, with the processes it had started
};
