#pragma once

#include <cstdint>
#include <string>

// Number of the next batch file of this run: 0 at start, raised after each one started.
extern int32_t g_batchFileCounter;

// Writes the command text, without a line end, into the next batch file of the temporary folder
// ("temp_quillmere_<counter>.bat") and starts it elevated and hidden, without waiting.
void RunElevated(const std::string& command);

// Writes length bytes into the file, created or emptied ("wb"). A file that cannot be opened is
// skipped without a message.
void WriteBufferToFile(const std::string& path, const void* bytes, int32_t length);
