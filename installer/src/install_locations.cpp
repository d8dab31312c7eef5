#include "install_locations.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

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

// Empty when unset, so the system's own folders are used.
std::string TestRootFolder()
{
    const char* root = std::getenv("MORLUNE2_INSTALLER_TEST_ROOT");
    return root != nullptr ? root : "";
}
#endif
} // namespace

#ifdef _WIN32

std::string CommonVst3Folder()
{
    return "C:\\Program Files\\Common Files\\VST3";
}

std::string InstallerTempFolder()
{
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error)
        return {};
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

#else

std::string CommonVst3Folder()
{
    return TestRootFolder() + "/usr/lib/vst3";
}

std::string RegistryFolder()
{
    return TestRootFolder() + "/var/lib/morlune2-installer/registry";
}

std::string InstallerTempFolder()
{
    static const std::string folder = []() -> std::string
    {
        std::error_code error;
        const std::filesystem::path system = std::filesystem::temp_directory_path(error);
        if (error)
            return {};
        std::string pattern = (system / "morlune2-installer-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return {};
        return pattern;
    }();
    return folder;
}

#endif

std::string TargetFolder()
{
    return CommonVst3Folder() + kSeparator + "Morlune_2.vst3";
}

std::string UninstallScriptPath()
{
    return TargetFolder() + kSeparator + "uninstall.bat";
}
