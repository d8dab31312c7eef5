/*
 * Fixes the names and places of the installation and finds the temporary folder that its batch
 * files run from. Windows uses fixed system paths and the user's temporary folder. Elsewhere the
 * places lie below InstallRoot(), and the temporary folder is a new private folder whose parents
 * must pass OnlyTrustedUsersCanChange. InstallerTempFolder works out its answer on the first call
 * and returns that same path or problem on every later call.
 */
#include "install_locations.h"

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include "install_root.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

const char* const kUninstallKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "Quill Mere Morlune 2.0";
const char* const kDisplayName = "Quill Mere Morlune 2.0";
const char* const kPublisher = "Quill Mere";
const char* const kArchiveFileName = "temp_quillmere_Morlune_2.tar";

namespace
{
#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';

// True when no one but root and this process's user can change the folder or any folder above
// it: each is a real folder owned by one of them that no one else may write to, unless it is
// sticky (as /tmp is), where others cannot move or remove what they do not own.
bool OnlyTrustedUsersCanChange(const fs::path& folder)
{
    // For "/tmp" the loop checks "/" first and then "/tmp", so every folder above the last is
    // checked as well.
    fs::path path;
    for (const fs::path& part : folder)
    {
        path /= part;
        struct stat info;
        // lstat does not follow links, so a link anywhere on the path is refused.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        if (info.st_uid != 0 && info.st_uid != geteuid())
            return false;
        // A sticky folder such as /tmp, with mode 1777 and owned by root, passes even though
        // anyone may write to it.
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
            return false;
    }
    return true;
}
#endif
} // namespace

#ifdef _WIN32

std::string CommonVst3Folder()
{
    return "C:\\Program Files\\Common Files\\VST3";
}

const TempFolder& InstallerTempFolder()
{
    static const TempFolder folder = []
    {
        std::error_code error;
        std::string path = fs::temp_directory_path(error).string();
        if (error)
            return TempFolder{{}, "Could not find the temporary folder"};
        // Trailing separators are removed so that the callers' "/" + name gives a single
        // separator.
        while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
            path.pop_back();
        return TempFolder{path, {}};
    }();
    return folder;
}

#else

std::string CommonVst3Folder()
{
    return InstallRoot() + "/usr/lib/vst3";
}

std::string RegistryFolder()
{
    return InstallRoot() + "/var/lib/morlune2-installer/registry";
}

const TempFolder& InstallerTempFolder()
{
    static const TempFolder folder = []
    {
        std::error_code error;
        // canonical resolves links first, so the checks below see the real folders.
        const fs::path system = fs::canonical(fs::temp_directory_path(error), error);
        if (error)
            return TempFolder{{}, "Could not find the temporary folder"};
        if (!OnlyTrustedUsersCanChange(system))
            return TempFolder{{},
                              "Could not use the temporary folder \"" + system.string() +
                                  "\": other users can change it or a folder above it"};
        std::string pattern = (system / "morlune2-installer-XXXXXX").string();
        // mkdtemp replaces the Xs in place and creates the folder with mode 0700, so only this
        // user can enter it.
        if (mkdtemp(pattern.data()) == nullptr)
            return TempFolder{{},
                              "Could not make a folder in the temporary folder \"" +
                                  system.string() + "\" (" + std::strerror(errno) + ")"};
        return TempFolder{pattern, {}};
    }();
    return folder;
}

#endif

std::string TargetFolder()
{
    // The bundle's folder name is joined on with the platform's own separator.
    return CommonVst3Folder() + kSeparator + "Morlune_2.vst3";
}

std::string UninstallScriptPath()
{
    return TargetFolder() + kSeparator + "uninstall.bat";
}
