#pragma once

#include <string>
#include <system_error>

// Creates the folder with any missing parent folders; false, with error set, when it cannot.
// Elsewhere than on Windows every folder it creates gets mode 0755, whatever the umask, so that
// users (and the hosts they run) can read what is installed there.
bool CreateFolders(const std::string& path, std::error_code& error);
