#pragma once

#include <string>

// The folder that stands for the file system's root in the installer's own places elsewhere
// than on Windows (the common VST 3 folder, the registry folder): empty, so the system's own
// folders are used. The tests link a definition of their own that moves them below a scratch
// folder.
std::string InstallRoot();
