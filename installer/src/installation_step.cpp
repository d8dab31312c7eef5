/*
 * Installs the bundle in a fixed order. It checks the temporary folder and paths, empties and
 * recreates the target folder, and writes the embedded archive. It then unpacks the archive with
 * one elevated batch file and checks the result, writes the uninstall script, and registers the
 * uninstall entry with a second batch file before reading it back. g_batchFileCounter lasts for
 * the whole run, so each batch file gets a new name. Failures before the target folder is touched
 * go through Refuse, later ones through Abandon.
 */
#include "installation_step.h"

#include "archive_contents.h"
#include "archive_image.h"
#include "batch_time_limit.h"
#include "elevation.h"
#include "folder_creation.h"
#include "install_locations.h"
#include "my_frame.h"
#include "system_registry.h"

#include <wx/log.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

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
    // There are two lines: the REG DELETE of the uninstall key, then RD of the target folder,
    // which holds this script itself. The "@" keeps the command processor from echoing that line.
    return "REG DELETE " + Quoted(kUninstallKey) + " /f\n@RD /S /Q " + Quoted(targetFolder);
}

// The values of the uninstall entry as the registry holds them.
struct UninstallValue
{
    const char* gap; // before the name in the REG ADD command
    const char* name;
    std::string data;
};

std::vector<UninstallValue> UninstallValues(const std::string& targetFolder,
                                            const std::string& scriptPath)
{
    // One blank before the first name, two before the others.
    return {
        {" ", "DisplayName", kDisplayName},
        {"  ", "InstallLocation", targetFolder},
        {"  ", "UninstallString", Quoted(scriptPath)},
        {"  ", "Publisher", kPublisher},
        {"  ", "DisplayVersion", ""},
    };
}

// Inside the double quotes after /d, a double quote of the data is written with a backslash.
std::string AsWrittenAfterD(const std::string& data)
{
    std::string written;
    // The UninstallString data is the script path in quotes, so it becomes \"path\" and the
    // argument reads /d "\"path\"". The stored value keeps its quotes.
    for (const char c : data)
        written += c == '"' ? std::string("\\\"") : std::string(1, c);
    return written;
}

std::string RegistrationCommand(const std::vector<UninstallValue>& values)
{
    // The text starts with a blank and joins the five REG ADD commands with " & " on one line.
    std::string command = " ";
    for (const UninstallValue& value : values)
    {
        if (&value != &values.front())
            command += " & ";
        // With the gaps the commands read "/v DisplayName" and "/v  InstallLocation"; blanks only
        // separate arguments, so each name arrives unchanged.
        command += "REG ADD " + Quoted(kUninstallKey) + " /t REG_SZ /v" + value.gap + value.name +
                   " /d " + Quoted(AsWrittenAfterD(value.data)) + " /f";
    }
    return command;
}

bool IsRegistered(const std::vector<UninstallValue>& values)
{
    for (const UninstallValue& value : values)
    {
        std::string data;
        // Each value is compared with the raw data, quotes included. A value that is missing or
        // differs fails the whole check.
        if (!ReadRegistryString(kUninstallKey, value.name, data) || data != value.data)
            return false;
    }
    return true;
}

bool Refuse(const std::string& reason)
{
    // Returns false in every case, so callers can end Install with return Refuse(...).
    wxLogError("%s; nothing was installed.", reason);
    return false;
}

// Once the target folder has been touched, a failed step takes away the folder with whatever was
// unpacked or written into it, and the uninstall entry, which would name a folder that is gone.
bool Abandon(const std::string& targetFolder, const std::string& reason)
{
    std::error_code error;
    // Neither removal reports its errors; the reason passed in is the one that is logged.
    std::filesystem::remove_all(targetFolder, error);
    RemoveRegistryKey(kUninstallKey);
    return Refuse(reason);
}

// The reason for a batch file that did not succeed, with what it was to do.
std::string BatchFailure(BatchRun run, const std::string& tempFolder, const std::string& failed)
{
    // Succeeded and Failed both give the plain text. Install passes Succeeded here when the
    // registration ran but the values read back did not match.
    if (run == BatchRun::NotWritten)
        return "Could not write a batch file into the temporary folder " + Quoted(tempFolder);
    if (run == BatchRun::TimedOut)
        return failed + ": its batch file did not end in time and was stopped";
    return failed;
}
} // namespace

bool WriteBufferToFile(const std::string& path, const void* bytes, int32_t length)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // A negative length writes nothing, leaves an empty file and counts as written.
    const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return true;
    std::remove(path.c_str());
    return false;
}

BatchRun RunElevated(const std::string& command, std::chrono::milliseconds timeLimit)
{
    const std::string& tempFolder = InstallerTempFolder().path;
    if (tempFolder.empty())
        return BatchRun::NotWritten;
    const std::string batchPath =
        tempFolder + "/temp_quillmere_" + std::to_string(g_batchFileCounter) + ".bat";
    if (!WriteBufferToFile(batchPath, command.data(), static_cast<int32_t>(command.size())))
        return BatchRun::NotWritten;
    const RunOutcome outcome = RunBatchFileElevated(batchPath, timeLimit);
    // Raised only once a run was attempted, so a batch file that could not be written leaves its
    // number to the next one.
    ++g_batchFileCounter;
    if (outcome == RunOutcome::TimedOut)
        return BatchRun::TimedOut;
    return outcome == RunOutcome::Succeeded ? BatchRun::Succeeded : BatchRun::Failed;
}

bool MyFrame::Install()
{
    const std::string targetFolder = TargetFolder();
    const TempFolder& temp = InstallerTempFolder();
    if (temp.path.empty())
        return Refuse(temp.problem);
    const std::string& tempFolder = temp.path;
    if (!FitsInBatchText(targetFolder) || !FitsInBatchText(tempFolder))
        return Refuse("Could not install into " + Quoted(targetFolder) + " from " +
                      Quoted(tempFolder) +
                      ": the paths hold characters that the installation commands cannot carry");

    std::error_code error;
    // Removing first clears what an earlier installation left. A target that does not exist is no
    // error, and the folder is only created when the removal succeeded.
    std::filesystem::remove_all(targetFolder, error);
    if (!error)
        CreateFolders(targetFolder, error);
    if (error)
        return Abandon(targetFolder, "Could not prepare the folder " + Quoted(targetFolder) + " (" +
                                         error.message() + ")");

    const std::string archivePath = tempFolder + "/" + kArchiveFileName;
    if (!WriteBufferToFile(archivePath, g_archiveStart, g_archiveSize))
        return Abandon(targetFolder, "Could not write the archive " + Quoted(archivePath));
    const std::chrono::milliseconds timeLimit = BatchTimeLimit();
    const BatchRun unpacking = RunElevated(ExtractionCommand(archivePath, targetFolder), timeLimit);
    const std::string unpackFailure = "Could not unpack the archive into " + Quoted(targetFolder);
    if (unpacking != BatchRun::Succeeded)
        return Abandon(targetFolder, BatchFailure(unpacking, tempFolder, unpackFailure));
    std::string mismatch;
    // Besides the batch status, each entry of the embedded archive must be found in the target;
    // mismatch names one that is not.
    if (!IsArchiveUnpackedInto(g_archiveStart, static_cast<size_t>(g_archiveSize), targetFolder,
                               mismatch))
        return Abandon(targetFolder,
                       unpackFailure + ": " + Quoted(mismatch) + " is missing or incomplete");

    const std::string scriptPath = UninstallScriptPath();
    const std::string script = UninstallScript(targetFolder);
    // This process writes the script itself after unpacking, into the folder that the script will
    // later remove.
    if (!WriteBufferToFile(scriptPath, script.data(), static_cast<int32_t>(script.size())))
        return Abandon(targetFolder, "Could not write the uninstall script " + Quoted(scriptPath));

    const std::vector<UninstallValue> values = UninstallValues(targetFolder, scriptPath);
    const BatchRun registration = RunElevated(RegistrationCommand(values), timeLimit);
    // Reading the values back catches a registration whose batch file ended with status 0 while
    // some value was not stored as given.
    if (registration != BatchRun::Succeeded || !IsRegistered(values))
        return Abandon(targetFolder, BatchFailure(registration, tempFolder,
                                                  "Could not register the uninstall entry " +
                                                      Quoted(kUninstallKey)));
    return true;
}
