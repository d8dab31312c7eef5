#include "installation_step.h"

#include "archive_image.h"
#include "elevation.h"
#include "install_locations.h"
#include "my_frame.h"

#include <wx/log.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

int32_t g_batchFileCounter = 0;

namespace
{
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// A path goes into the batch texts between double quotes; these characters would end the quote,
// split the command or be expanded by the command processor.
bool FitsInBatchText(const std::string& path)
{
    return path.find_first_of("\"%&|<>^\r\n") == std::string::npos;
}

std::string ExtractionCommand(const std::string& archivePath, const std::string& targetFolder)
{
    return "tar -xf " + Quoted(archivePath) + " -C " + Quoted(targetFolder);
}

std::string UninstallScript(const std::string& targetFolder)
{
    return "REG DELETE " + Quoted(kUninstallKey) + " /f\n@RD /S /Q " + Quoted(targetFolder);
}

std::string RegistrationCommand(const std::string& targetFolder, const std::string& scriptPath)
{
    // The gap before each value name: one blank before the first, two before the others.
    const struct
    {
        const char* gapAndName;
        std::string data;
    } values[] = {
        {" DisplayName", kDisplayName},
        {"  InstallLocation", targetFolder},
        {"  UninstallString", "\\\"" + scriptPath + "\\\""},
        {"  Publisher", kPublisher},
        {"  DisplayVersion", ""},
    };
    std::string command = " ";
    for (const auto& value : values)
    {
        if (&value != values)
            command += " & ";
        command += "REG ADD " + Quoted(kUninstallKey) + " /t REG_SZ /v" + value.gapAndName +
                   " /d " + Quoted(value.data) + " /f";
    }
    return command;
}
} // namespace

void WriteBufferToFile(const std::string& path, const void* bytes, int32_t length)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    if (length > 0)
        std::fwrite(bytes, 1, static_cast<size_t>(length), file);
    std::fclose(file);
}

void RunElevated(const std::string& command)
{
    const std::string tempFolder = InstallerTempFolder();
    if (tempFolder.empty())
        return;
    const std::string batchPath =
        tempFolder + "/temp_quillmere_" + std::to_string(g_batchFileCounter) + ".bat";
    WriteBufferToFile(batchPath, command.data(), static_cast<int32_t>(command.size()));
    StartBatchFileElevated(batchPath);
    ++g_batchFileCounter;
}

bool MyFrame::Install()
{
    const std::string targetFolder = TargetFolder();
    const std::string tempFolder = InstallerTempFolder();
    if (tempFolder.empty())
    {
        wxLogError("Could not find the temporary folder; nothing was installed.");
        return false;
    }
    if (!FitsInBatchText(targetFolder) || !FitsInBatchText(tempFolder))
    {
        wxLogError("Could not install into \"%s\" from \"%s\": the paths hold characters that "
                   "the installation commands cannot carry; nothing was installed.",
                   targetFolder, tempFolder);
        return false;
    }
    std::error_code error;
    std::filesystem::remove_all(targetFolder, error);
    if (!error)
        std::filesystem::create_directories(targetFolder, error);
    if (error)
    {
        wxLogError("Could not prepare the folder \"%s\" (%s); nothing was installed.", targetFolder,
                   error.message());
        return false;
    }

    const std::string archivePath = tempFolder + "/" + kArchiveFileName;
    WriteBufferToFile(archivePath, g_archiveStart, g_archiveSize);
    RunElevated(ExtractionCommand(archivePath, targetFolder));

    const std::string scriptPath = UninstallScriptPath();
    const std::string script = UninstallScript(targetFolder);
    WriteBufferToFile(scriptPath, script.data(), static_cast<int32_t>(script.size()));

    RunElevated(RegistrationCommand(targetFolder, scriptPath));
    return true;
}
