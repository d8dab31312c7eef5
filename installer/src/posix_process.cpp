/*
 * Finds, starts and runs external programs through posix_spawn, each inheriting this process's
 * environment. FindProgram resolves a bare name through PATH into the full path that posix_spawn
 * needs, since command[0] is used as a path. StartProgram spawns and returns at once. RunProgram
 * spawns the program as leader of its own process group and polls it with waitpid every 10 ms.
 * When the deadline passes, it kills the whole group and reaps the child.
 */
#include "posix_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
// The pointers point into command's strings, so argv is valid only while command lives unchanged;
// the trailing null ends the list as exec requires.
std::vector<char*> ArgumentVector(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

pid_t Spawn(const std::vector<std::string>& command, const posix_spawnattr_t* attributes)
{
    if (command.empty())
        return -1;
    std::vector<char*> argv = ArgumentVector(command);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must already be a path, such as one from
    // FindProgram.
    if (posix_spawn(&pid, argv[0], nullptr, attributes, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// The program as the leader of a new process group, which can be killed whole.
pid_t SpawnInOwnGroup(const std::vector<std::string>& command)
{
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return -1;
    pid_t pid = -1;
    if (posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
        posix_spawnattr_setpgroup(&attributes, 0) == 0)
        pid = Spawn(command, &attributes);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

void AwaitEnd(pid_t pid)
{
    int status = 0;
    // Retries only when a signal interrupts the wait; reaping the killed child leaves no zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}
} // namespace

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // A name that contains a slash is refused rather than looked up as a path.
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos)
        return {};
    std::string folders = path;
    size_t begin = 0;
    // The test uses <= so an empty last entry is visited: "/bin:" yields "/bin" and then "". Empty
    // and relative entries are skipped.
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

bool StartProgram(const std::vector<std::string>& command)
{
    return Spawn(command, nullptr) > 0;
}

RunOutcome RunProgram(const std::vector<std::string>& command, std::chrono::milliseconds timeLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    const pid_t pid = SpawnInOwnGroup(command);
    if (pid < 0)
        return RunOutcome::Failed;
    while (true)
    {
        int status = 0;
        // With WNOHANG this is a poll that returns 0 while the child runs, so the deadline can be
        // checked between polls.
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunOutcome::Succeeded
                                                                 : RunOutcome::Failed;
        if (ended < 0 && errno != EINTR)
            return RunOutcome::Failed;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            // The negative pid signals every process still in the group, including those the
            // program started.
            kill(-pid, SIGKILL);
            AwaitEnd(pid);
            return RunOutcome::TimedOut;
        }
        // Because of the 10 ms poll, an exit or the deadline is noticed up to about 10 ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
