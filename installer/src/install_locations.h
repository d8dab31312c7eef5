#pragma once

#include <string>

// Fixed names and places of the installation.
extern const char* const kUninstallKey;
extern const char* const kDisplayName;
extern const char* const kPublisher;
extern const char* const kArchiveFileName;

// The system's common VST 3 folder: "C:\Program Files\Common Files\VST3" on Windows,
// /usr/lib/vst3 below InstallRoot() elsewhere.
std::string CommonVst3Folder();

// The bundle folder in the common VST 3 folder.
std::string TargetFolder();

// "uninstall.bat" in the bundle folder.
std::string UninstallScriptPath();

// Where the archive and the batch files are written, without a trailing separator, or why
// there is no such folder (a clause such as "Could not find the temporary folder"). On Windows
// the user's temporary folder. Elsewhere a folder that only this process's user can enter, made
// once per run inside the system's temporary folder; the files in it are run with administrator
// rights, so a temporary folder that users other than root (and this process's user) could
// change, or any folder above it, is refused.
struct TempFolder
{
    std::string path; // empty when there is none
    std::string problem;
};
const TempFolder& InstallerTempFolder();

#ifndef _WIN32
// The folder of the file-based registry that stands in for the Windows registry:
// /var/lib/morlune2-installer/registry below InstallRoot().
std::string RegistryFolder();

#endif
