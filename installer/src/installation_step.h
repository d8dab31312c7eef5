#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Number of the next batch file of this run: 0 at start, raised after each one started.
extern int32_t g_batchFileCounter;

// What became of a batch file that RunElevated was given.
enum class BatchRun
{
    Succeeded,  // written whole, started, ended with status 0
    NotWritten, // not written whole: removed again and not started
    Failed,     // could not be started, or ended with another status
    TimedOut,   // still ran when the time limit was up: stopped, with the programs it started
};

// Writes the command text, without a line end, into the next batch file of the temporary folder
// ("temp_quillmere_<counter>.bat"), runs it elevated and hidden, and waits for it to end, at
// most for the time limit.
BatchRun RunElevated(const std::string& command, std::chrono::milliseconds timeLimit);

// Writes length bytes into the file, created or emptied ("wb"); true when all of them were
// written and the file closed. A file that cannot be written whole is removed again.
bool WriteBufferToFile(const std::string& path, const void* bytes, int32_t length);
