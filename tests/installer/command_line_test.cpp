// The installer program started with and without administrator rights and with command lines,
// the fixture bundle as its archive.
#include "installer_process.h"
#include "installer_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
const char* const kTitle = "Quill Mere Morlune 2.0 Installation Wizard";

// An installer launch that installs below the scratch root and keeps its temporary files there.
InstallerLaunch LaunchInto(const ScratchInstallRoot& root, std::vector<std::string> args)
{
    fs::create_directories(root.Path() + "/tmp");
    InstallerLaunch launch;
    launch.args = std::move(args);
    launch.environment = {{"MORLUNE2_INSTALLER_TEST_ROOT", root.Path()},
                          {"TMPDIR", root.Path() + "/tmp"}};
    return launch;
}

bool NothingInstalled(const ScratchInstallRoot& root)
{
    return !fs::exists(root.Path() + "/usr") && !fs::exists(root.Path() + "/var") &&
           fs::is_empty(root.Path() + "/tmp");
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

void SkipUnlessElevated()
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs administrator rights";
}

class SilentSwitch : public testing::TestWithParam<const char*>
{
};

TEST_P(SilentSwitch, InstallsWithoutAWindowAndEnds)
{
    SkipUnlessElevated();
    ScratchInstallRoot root;

    const InstallerRun run = RunInstaller(LaunchInto(root, {GetParam()}));

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(WaitForInstallation(root)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, SilentSwitch, testing::Values("-s", "--silent"));

// A silent install that cannot be done ends by itself without showing anything: its reason on the
// standard error stream, a non-zero exit status, nothing installed.
struct SilentFailure
{
    const char* name;
    std::function<void(const ScratchInstallRoot&, InstallerLaunch&)> arrange;
    const char* reason;
};

void PrintTo(const SilentFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class SilentFailureTest : public testing::TestWithParam<SilentFailure>
{
};

TEST_P(SilentFailureTest, EndsWithoutAWindowReportsTheReasonAndInstallsNothing)
{
    SkipUnlessElevated();
    ScratchInstallRoot root;
    InstallerLaunch launch = LaunchInto(root, {"-s"});
    GetParam().arrange(root, launch);

    const InstallerRun run = RunInstaller(launch, 20000);

    EXPECT_NE(run.exitStatus, -1) << "did not end by itself";
    EXPECT_NE(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(run.showedWindow);
    EXPECT_NE(run.output.find(GetParam().reason), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing was installed"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(root.TargetFolder()));
    EXPECT_FALSE(fs::exists(root.Path() + "/var"));
}

const SilentFailure kSilentFailures[] = {
    {"TargetBlockedByAFile",
     [](const ScratchInstallRoot& root, InstallerLaunch&)
     { WriteFile(root.Path() + "/usr/lib", "a file where the folder would be"); },
     "Could not prepare the folder"},
    {"PathTheCommandsCannotCarry",
     [](const ScratchInstallRoot& root, InstallerLaunch& launch)
     {
         launch.environment["TMPDIR"] = root.Path() + "/tmp&more";
         fs::create_directories(launch.environment["TMPDIR"]);
     },
     "cannot carry"},
    {"NoTemporaryFolder",
     [](const ScratchInstallRoot& root, InstallerLaunch& launch)
     { launch.environment["TMPDIR"] = root.Path() + "/missing"; },
     "Could not find the temporary folder"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SilentFailureTest, testing::ValuesIn(kSilentFailures),
                         [](const auto& info) { return std::string(info.param.name); });

class RefusedCommandLine : public testing::TestWithParam<std::vector<std::string>>
{
};

TEST_P(RefusedCommandLine, ShowsTheUsageAndInstallsNothing)
{
    ScratchInstallRoot root;

    const InstallerRun run = RunInstaller(LaunchInto(root, GetParam()));

    EXPECT_NE(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.exitStatus, -1) << "did not end by itself";
    EXPECT_NE(run.output.find("Usage:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("disables the GUI"), std::string::npos) << run.output;
    EXPECT_TRUE(NothingInstalled(root));
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefusedCommandLine,
                         testing::Values(std::vector<std::string>{"/s"},
                                         std::vector<std::string>{"-s", "extra"},
                                         std::vector<std::string>{"extra"},
                                         std::vector<std::string>{"--quiet"},
                                         std::vector<std::string>{"-S"}));

TEST(InstallerStart, ElevatedWithoutArgumentsShowsTheWizard)
{
    SkipUnlessElevated();
    ScratchInstallRoot root;
    InstallerProcess process(LaunchInto(root, {}));

    EXPECT_TRUE(WaitFor([&] { return HasVisibleWindow(process.Pid(), kTitle); }));
    EXPECT_EQ(process.Wait(0).exitStatus, -1) << "still running with its window";
    EXPECT_TRUE(NothingInstalled(root));
}

// Without administrator rights the installer asks for an elevated copy of itself, started with
// no arguments, and ends. A stand-in pkexec records what it was asked to run.
class NotElevatedStart : public testing::TestWithParam<std::vector<std::string>>
{
};

TEST_P(NotElevatedStart, StartsOneElevatedCopyWithoutArgumentsAndEnds)
{
    ScratchFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);
    const std::string program = folder.Path() + "/installer";
    fs::copy_file(INSTALLER_WITH_FIXTURE, program);
    WriteFile(folder.Path() + "/bin/pkexec",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$RELAUNCH_RECORD\"\n");
    fs::permissions(folder.Path() + "/bin", fs::perms::all);
    fs::permissions(folder.Path() + "/bin/pkexec",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
    InstallerLaunch launch;
    launch.program = program;
    launch.args = GetParam();
    launch.asUnprivilegedUser = true;
    launch.environment = {{"PATH", folder.Path() + "/bin:/usr/bin:/bin"},
                          {"RELAUNCH_RECORD", folder.Path() + "/record"},
                          {"HOME", folder.Path()},
                          {"TMPDIR", folder.Path()},
                          {"MORLUNE2_INSTALLER_TEST_ROOT", folder.Path() + "/root"}};

    const InstallerRun run = RunInstaller(launch);

    EXPECT_NE(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.exitStatus, -1) << "did not end by itself";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder.Path() + "/record"); })) << run.output;
    std::vector<std::string> expected = {"/usr/bin/env"};
    for (const char* name : {"DISPLAY", "XAUTHORITY"})
    {
        if (const char* value = std::getenv(name))
            expected.push_back(std::string(name) + "=" + value);
    }
    expected.push_back(program);
    EXPECT_EQ(Lines(ReadFile(folder.Path() + "/record")), expected);
    EXPECT_FALSE(fs::exists(folder.Path() + "/root"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, NotElevatedStart,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"-s"}));

#ifdef SHIPPED_INSTALLER
// The shipped installer carries the plug-in bundle that the build made.
TEST(ShippedInstaller, SilentInstallPutsTheBuiltBundleInPlace)
{
    SkipUnlessElevated();
    ScratchInstallRoot root;
    InstallerLaunch launch = LaunchInto(root, {"-s"});
    launch.program = SHIPPED_INSTALLER;
    // Without the test programs' leak-check settings the toolkit's caches would count as leaks;
    // the same code is leak-checked through the installer with the fixture.
    launch.environment["ASAN_OPTIONS"] = "detect_leaks=0";

    const InstallerRun run = RunInstaller(launch);

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(WaitForInstallation(root, SHIPPED_BUNDLE)) << run.output;
}
#endif
} // namespace
