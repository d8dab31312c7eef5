// A host process that ends while an instance of the plug-in is active ends
// with its own exit status, and the module's exit leaves no thread of the
// module behind. Each case runs in a process of its own.

#include "loaded_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

// The child's environment: the instance is never released, so the leak
// checker of a sanitizer build would count it.
std::vector<std::string> childEnvironment()
{
    std::vector<std::string> variables;
    std::string asanOptions = "ASAN_OPTIONS=detect_leaks=0";
    for (char** variable = environ; *variable; ++variable)
    {
        const std::string entry = *variable;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
            asanOptions = entry + ":detect_leaks=0";
        else
            variables.push_back(entry);
    }
    variables.push_back(asanOptions);
    return variables;
}

class HostExitTest : public testing::TestWithParam<const char*>
{
};

TEST_P(HostExitTest, EndsWithTheHostsOwnStatus)
{
    const std::string program = MORLUNE_EXIT_WITH_INSTANCES;
    const std::string module = moduleFile(builtBundle()).string();
    std::vector<std::string> arguments = {program, module, GetParam()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = childEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the host did not end";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, HostExitTest,
                         testing::Values("exit", "return", "exit-processing", "module-exit"),
                         [](const testing::TestParamInfo<const char*>& info)
                         {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace
