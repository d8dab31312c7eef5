#include "elevation.h"

#ifdef _WIN32

#include <windows.h>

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

bool RunBatchFileElevated(const std::string& batchPath)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    // A handle to wait on; no message box of the shell's own when the file cannot be run.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "runas";
    info.lpFile = batchPath.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExA(&info) || info.hProcess == nullptr)
        return false;
    DWORD status = 1;
    const bool ended = WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hProcess);
    return ended && status == 0;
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

bool RunBatchFileElevated(const std::string& batchPath)
{
    return RunBatchFile(batchPath) == 0;
}

#endif
