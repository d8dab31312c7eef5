#pragma once

#include <string>

// Fixed names and places of the installation.
extern const char* const kUninstallKey;
extern const char* const kDisplayName;
extern const char* const kPublisher;
extern const char* const kArchiveFileName;

// The system's common VST 3 folder: "C:\Program Files\Common Files\VST3" on Windows,
// /usr/lib/vst3 elsewhere. Elsewhere than on Windows, tests put this folder and the registry
// folder below another root folder, named by the environment variable
// MORLUNE2_INSTALLER_TEST_ROOT.
std::string CommonVst3Folder();

// The bundle folder in the common VST 3 folder.
std::string TargetFolder();

// "uninstall.bat" in the bundle folder.
std::string UninstallScriptPath();

// Where the archive and the batch files are written, without a trailing separator; empty when
// there is none. On Windows the user's temporary folder. Elsewhere a folder that only this
// process's user can enter, made once per run inside the system's temporary folder: the files
// in it are run later with administrator rights and must not be open to other users.
std::string InstallerTempFolder();

#ifndef _WIN32
// The folder of the file-based registry that stands in for the Windows registry.
std::string RegistryFolder();

#endif
