#include "posix_process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
std::vector<char*> ArgumentVector(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

pid_t Spawn(const std::vector<std::string>& command)
{
    if (command.empty())
        return -1;
    std::vector<char*> argv = ArgumentVector(command);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}
} // namespace

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos)
        return {};
    std::string folders = path;
    size_t begin = 0;
    while (begin <= folders.size())
    {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(begin, end - begin);
        if (!folder.empty() && folder[0] == '/')
        {
            const std::string candidate = folder + "/" + name;
            struct stat info;
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        begin = end + 1;
    }
    return {};
}

void StartProgram(const std::vector<std::string>& command)
{
    Spawn(command);
}

bool RunProgram(const std::vector<std::string>& command)
{
    const pid_t pid = Spawn(command);
    if (pid < 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunDetached(const std::function<int()>& body)
{
    // Two forks: the middle process ends at once and is reaped here, so the worker belongs to
    // no one and leaves no zombie behind.
    const pid_t middle = fork();
    if (middle < 0)
        return;
    if (middle == 0)
    {
        setsid();
        const pid_t worker = fork();
        if (worker == 0)
        {
            const int null = open("/dev/null", O_RDONLY);
            if (null >= 0)
            {
                dup2(null, STDIN_FILENO);
                close(null);
            }
            _exit(body());
        }
        _exit(worker < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR)
    {
    }
}
