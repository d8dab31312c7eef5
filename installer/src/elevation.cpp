#include "elevation.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <shellapi.h>

bool IsProcessElevated()
{
    bool elevated = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    {
        TOKEN_ELEVATION elevation{};
        DWORD size = sizeof(elevation);
        if (GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size))
            elevated = elevation.TokenIsElevated != 0;
    }
    if (token != nullptr)
        CloseHandle(token);
    return elevated;
}

bool RelaunchElevated(const std::string& programPath, std::string&)
{
    ShellExecuteA(nullptr, "runas", programPath.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return true;
}

namespace
{
// Stops the command processor and, through the job, the programs it started (those it started
// before it joined the job excepted), and gives them a moment to let go of their files.
void Stop(HANDLE process, HANDLE job)
{
    if (job == nullptr || !TerminateJobObject(job, 1))
        TerminateProcess(process, 1);
    WaitForSingleObject(process, 10000);
}
} // namespace

RunOutcome RunBatchFileElevated(const std::string& batchPath, std::chrono::milliseconds timeLimit)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    // A handle to wait on; no message box of the shell's own when the file cannot be run.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "runas";
    info.lpFile = batchPath.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExA(&info) || info.hProcess == nullptr)
        return RunOutcome::Failed;
    // The processes that the batch file starts join its job.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job != nullptr && !AssignProcessToJobObject(job, info.hProcess))
    {
        CloseHandle(job);
        job = nullptr;
    }
    const DWORD milliseconds =
        static_cast<DWORD>(std::min<long long>(timeLimit.count(), INFINITE - 1));
    RunOutcome outcome = RunOutcome::Failed;
    const DWORD waited = WaitForSingleObject(info.hProcess, milliseconds);
    DWORD status = 1;
    if (waited == WAIT_TIMEOUT)
    {
        Stop(info.hProcess, job);
        outcome = RunOutcome::TimedOut;
    }
    else if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &status) && status == 0)
        outcome = RunOutcome::Succeeded;
    if (job != nullptr)
        CloseHandle(job);
    CloseHandle(info.hProcess);
    return outcome;
}

#else

#include "batch_interpreter.h"
#include "posix_process.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

bool IsProcessElevated()
{
    return geteuid() == 0;
}

bool RelaunchElevated(const std::string& programPath, std::string& problem)
{
    std::vector<std::string> command;
    if (std::string pkexec = FindProgram("pkexec"); !pkexec.empty())
        command = {pkexec};
    else if (std::string sudo = FindProgram("sudo"); !sudo.empty())
        command = {sudo, "-n"};
    else
    {
        problem = "Could not ask for root rights: neither pkexec nor sudo was found; start the "
                  "installer as root";
        return false;
    }
    // Both clear the environment; the window needs the display back.
    command.push_back("/usr/bin/env");
    for (const char* name : {"DISPLAY", "XAUTHORITY"})
    {
        if (const char* value = std::getenv(name))
            command.push_back(std::string(name) + "=" + value);
    }
    command.push_back(programPath);
    if (!StartProgram(command))
    {
        problem = "Could not ask for root rights: " + command[0] + " could not be started";
        return false;
    }
    return true;
}

RunOutcome RunBatchFileElevated(const std::string& batchPath, std::chrono::milliseconds timeLimit)
{
    return RunBatchFile(batchPath, timeLimit);
}

#endif
