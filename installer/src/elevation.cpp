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

void RelaunchElevated(const std::string& programPath)
{
    ShellExecuteA(nullptr, "runas", programPath.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void StartBatchFileElevated(const std::string& batchPath)
{
    ShellExecuteA(nullptr, "runas", batchPath.c_str(), nullptr, nullptr, SW_HIDE);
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

void RelaunchElevated(const std::string& programPath)
{
    std::vector<std::string> command;
    if (std::string pkexec = FindProgram("pkexec"); !pkexec.empty())
        command = {pkexec};
    else if (std::string sudo = FindProgram("sudo"); !sudo.empty())
        command = {sudo, "-n"};
    else
        return;
    // Both clear the environment; the window needs the display back.
    command.push_back("/usr/bin/env");
    for (const char* name : {"DISPLAY", "XAUTHORITY"})
    {
        if (const char* value = std::getenv(name))
            command.push_back(std::string(name) + "=" + value);
    }
    command.push_back(programPath);
    StartProgram(command);
}

void StartBatchFileElevated(const std::string& batchPath)
{
    RunDetached([&batchPath] { return RunBatchFile(batchPath); });
}

#endif
