// The installer program started with and without administrator rights and with command lines,
// the fixture bundle as its archive.
#include "installer_process.h"
#include "installer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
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
    launch.environment = {{"TMPDIR", root.Path() + "/tmp"}};
    if (root.Kind() == ScratchInstallRoot::Use::Sandbox)
        launch.sandbox = root.Path();
    else
        launch.environment["MORLUNE2_INSTALLER_TEST_ROOT"] = root.Path();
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

bool Elevated()
{
    return geteuid() == 0;
}

const uid_t kNobody = 65534;

class SilentSwitch : public testing::TestWithParam<const char*>
{
};

TEST_P(SilentSwitch, InstallsWithoutAWindowAndEnds)
{
    if (!Elevated())
        GTEST_SKIP() << "needs administrator rights";
    ScratchInstallRoot root;

    const InstallerRun run = RunInstaller(LaunchInto(root, {GetParam()}));

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(run.showedWindow);
    EXPECT_TRUE(IsInstalled(root)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, SilentSwitch, testing::Values("-s", "--silent"));

// A temporary folder that others may write to but, being sticky, not change what is ours.
TEST(SilentInstall, UsesASharedStickyTemporaryFolder)
{
    if (!Elevated())
        GTEST_SKIP() << "needs administrator rights";
    ScratchInstallRoot root;
    InstallerLaunch launch = LaunchInto(root, {"-s"});
    fs::permissions(root.Path() + "/tmp", fs::perms::all | fs::perms::sticky_bit);

    const InstallerRun run = RunInstaller(launch);

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(IsInstalled(root)) << run.output;
}

using Mounts = std::vector<std::unique_ptr<SmallFileSystem>>;

// A silent install that cannot be done ends by itself without showing anything: its reason on the
// standard error stream, exit status 1, nothing installed.
struct SilentFailure
{
    const char* name;
    // Arranges the fault; false when it cannot be arranged here.
    std::function<bool(const ScratchInstallRoot&, InstallerLaunch&, Mounts&)> arrange;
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
    if (!Elevated())
        GTEST_SKIP() << "needs administrator rights";
    ScratchInstallRoot root;
    InstallerLaunch launch = LaunchInto(root, {"-s"});
    Mounts mounts;
    if (!GetParam().arrange(root, launch, mounts))
        GTEST_SKIP() << "cannot mount a small file system here";

    const InstallerRun run = RunInstaller(launch);

    EXPECT_NE(run.exitStatus, -1) << "did not end by itself";
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_FALSE(run.showedWindow);
    EXPECT_NE(run.output.find(GetParam().reason), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("; nothing was installed."), std::string::npos) << run.output;
    EXPECT_TRUE(NothingRegisteredOrUnpacked(root));
    EXPECT_FALSE(fs::exists(root.Path() + "/var"));
}

// Points TMPDIR at a new folder below the root, owned by owner with the mode.
std::string TemporaryFolder(InstallerLaunch& launch, const std::string& folder, uid_t owner,
                            fs::perms mode)
{
    fs::create_directories(folder);
    fs::permissions(folder, mode);
    if (chown(folder.c_str(), owner, owner) != 0)
        ADD_FAILURE() << "cannot hand " << folder << " over";
    launch.environment["TMPDIR"] = folder;
    return folder;
}

const fs::perms kOpenToRead = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

// Pages of 4096 bytes that a tmpfs gives the fixture archive.
size_t FixtureArchivePages()
{
    return (fs::file_size(FIXTURE_ARCHIVE) + 4095) / 4096 * 4096;
}

bool Mount(Mounts& mounts, const std::string& folder, size_t bytes)
{
    mounts.push_back(std::make_unique<SmallFileSystem>(folder, bytes));
    return mounts.back()->Mounted();
}

const SilentFailure kSilentFailures[] = {
    {"TargetBlockedByAFile",
     [](const ScratchInstallRoot& root, InstallerLaunch&, Mounts&)
     {
         WriteFile(root.Path() + "/usr/lib", "a file where the folder would be");
         return true;
     },
     "Could not prepare the folder"},
    {"PathTheCommandsCannotCarry",
     [](const ScratchInstallRoot& root, InstallerLaunch& launch, Mounts&)
     {
         TemporaryFolder(launch, root.Path() + "/tmp&more", 0, kOpenToRead);
         return true;
     },
     "cannot carry"},
    {"NoTemporaryFolder",
     [](const ScratchInstallRoot& root, InstallerLaunch& launch, Mounts&)
     {
         launch.environment["TMPDIR"] = root.Path() + "/missing";
         return true;
     },
     "Could not find the temporary folder"},
    {"FullTargetFileSystem",
     [](const ScratchInstallRoot& root, InstallerLaunch&, Mounts& mounts)
     { return Mount(mounts, root.Path() + "/usr/lib/vst3", 8192); },
     "Could not unpack the archive into"},
    {"TarDoesNotEnd",
     [](const ScratchInstallRoot&, InstallerLaunch& launch, Mounts&)
     {
         launch.environment["TAR_OPTIONS"] = "--checkpoint=1 --checkpoint-action=sleep=3600";
         launch.environment["MORLUNE2_INSTALLER_TEST_BATCH_TIME_LIMIT_MS"] = "1000";
         return true;
     },
     "its batch file did not end in time and was stopped"},
    {"FullTemporaryFolder",
     [](const ScratchInstallRoot& root, InstallerLaunch&, Mounts& mounts)
     { return Mount(mounts, root.Path() + "/tmp", FixtureArchivePages() - 4096); },
     "Could not write the archive"},
    {"TemporaryFolderOfAnotherUser",
     [](const ScratchInstallRoot& root, InstallerLaunch& launch, Mounts&)
     {
         TemporaryFolder(launch, root.Path() + "/users-tmp", kNobody, kOpenToRead);
         return true;
     },
     "other users can change it"},
    {"TemporaryFolderInAFolderOfAnotherUser",
     [](const ScratchInstallRoot& root, InstallerLaunch& launch, Mounts&)
     {
         TemporaryFolder(launch, root.Path() + "/users", kNobody, kOpenToRead);
         TemporaryFolder(launch, root.Path() + "/users/tmp", 0, kOpenToRead);
         return true;
     },
     "other users can change it"},
    {"TemporaryFolderEveryoneCanChange",
     [](const ScratchInstallRoot& root, InstallerLaunch& launch, Mounts&)
     {
         TemporaryFolder(launch, root.Path() + "/open-tmp", 0, fs::perms::all);
         return true;
     },
     "other users can change it"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SilentFailureTest, testing::ValuesIn(kSilentFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused temporary folder is left as it was: nothing is written into it.
TEST(SilentInstall, WritesNothingIntoARefusedTemporaryFolder)
{
    if (!Elevated())
        GTEST_SKIP() << "needs administrator rights";
    ScratchInstallRoot root;
    InstallerLaunch launch = LaunchInto(root, {"-s"});
    const std::string folder =
        TemporaryFolder(launch, root.Path() + "/users-tmp", kNobody, fs::perms::all);

    const InstallerRun run = RunInstaller(launch);

    EXPECT_NE(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(fs::is_empty(folder));
}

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
    if (!Elevated())
        GTEST_SKIP() << "needs administrator rights";
    ScratchInstallRoot root;
    InstallerProcess process(LaunchInto(root, {}));

    EXPECT_TRUE(WaitFor([&] { return HasVisibleWindow(process.Pid(), kTitle); }));
    EXPECT_EQ(process.Wait(0).exitStatus, -1) << "still running with its window";
    EXPECT_TRUE(NothingInstalled(root));
}

// The wizard's exit status tells how its last installation went: 1 when it failed. Clicked
// through as a person would; a failure's message is closed before the wizard is.
struct WizardRun
{
    const char* name;
    bool targetBlocked;
    int exitStatus;
};

void PrintTo(const WizardRun& run, std::ostream* out)
{
    *out << run.name;
}

class WizardExitStatus : public testing::TestWithParam<WizardRun>
{
};

TEST_P(WizardExitStatus, TellsHowTheLastInstallationWent)
{
    if (!Elevated())
        GTEST_SKIP() << "needs administrator rights";
    ScratchInstallRoot root;
    if (GetParam().targetBlocked)
        WriteFile(root.Path() + "/usr/lib", "a file where the folder would be");
    InstallerProcess process(LaunchInto(root, {}));
    const int pid = process.Pid();
    ASSERT_TRUE(WaitFor([&] { return HasVisibleWindow(pid, kTitle); }));

    // Each click is made once the window shows what it is for: page 1 drawn (the licence box
    // white), the box ticked (its pixels changed), page 2 drawn (no licence box).
    const auto licenceBoxWhite = [&]
    {
        const std::vector<unsigned long> pixels = WindowPixels(pid, kTitle, 20, 90, 504, 250);
        return !pixels.empty() && std::count(pixels.begin(), pixels.end(), 0xFFFFFFul) * 2 >
                                      static_cast<long>(pixels.size());
    };
    const auto agreeBox = [&] { return WindowPixels(pid, kTitle, 390, 355, 20, 20); };
    ASSERT_TRUE(WaitFor(licenceBoxWhite)) << "page 1 not drawn";
    const std::vector<unsigned long> boxClear = agreeBox();
    ASSERT_TRUE(ClickInWindow(pid, kTitle, 398, 365)); // "I agree."
    ASSERT_TRUE(WaitFor([&] { return agreeBox() != boxClear; })) << "box not ticked";
    ASSERT_TRUE(ClickInWindow(pid, kTitle, 410, 405)); // "Next"
    ASSERT_TRUE(WaitFor([&] { return !licenceBoxWhite(); })) << "page 2 not drawn";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(ClickInWindow(pid, kTitle, 410, 405)); // "Install"
    if (GetParam().targetBlocked)
    {
        ASSERT_TRUE(WaitFor([&] { return VisibleWindowTitles(pid).size() == 2; }))
            << "no message of the failure";
        for (const std::string& title : VisibleWindowTitles(pid))
        {
            if (title != kTitle)
                CloseWindow(pid, title);
        }
        ASSERT_TRUE(WaitFor([&] { return VisibleWindowTitles(pid).size() == 1; }));
    }
    else
    {
        ASSERT_TRUE(WaitFor([&] { return IsInstalled(root); }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(CloseWindow(pid, kTitle));

    const InstallerRun run = process.Wait(60000);
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.output;
    EXPECT_EQ(IsInstalled(root), !GetParam().targetBlocked);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, WizardExitStatus,
                         testing::Values(WizardRun{"Installed", false, 0},
                                         WizardRun{"Failed", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy of the installer that "nobody" may run, in a folder of its own whose bin folder is all
// of PATH.
InstallerLaunch UnprivilegedLaunch(const ScratchFolder& folder, std::vector<std::string> args)
{
    fs::permissions(folder.Path(), fs::perms::all);
    fs::create_directories(folder.Path() + "/bin");
    fs::permissions(folder.Path() + "/bin", fs::perms::all);
    InstallerLaunch launch;
    launch.program = folder.Path() + "/installer";
    fs::copy_file(INSTALLER_WITH_FIXTURE, launch.program);
    launch.args = std::move(args);
    launch.asUnprivilegedUser = true;
    launch.environment = {{"PATH", folder.Path() + "/bin"},
                          {"HOME", folder.Path()},
                          {"TMPDIR", folder.Path()},
                          {"MORLUNE2_INSTALLER_TEST_ROOT", folder.Path() + "/root"}};
    return launch;
}

// Without administrator rights the installer asks for an elevated copy of itself, started with
// no arguments, and ends. A stand-in pkexec records what it was asked to run.
class NotElevatedStart : public testing::TestWithParam<std::vector<std::string>>
{
};

TEST_P(NotElevatedStart, StartsOneElevatedCopyWithoutArgumentsAndEnds)
{
    ScratchFolder folder;
    InstallerLaunch launch = UnprivilegedLaunch(folder, GetParam());
    WriteFile(folder.Path() + "/bin/pkexec",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$RELAUNCH_RECORD\"\n");
    fs::permissions(folder.Path() + "/bin/pkexec", kOpenToRead);
    launch.environment["PATH"] += ":/usr/bin:/bin";
    launch.environment["RELAUNCH_RECORD"] = folder.Path() + "/record";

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
    expected.push_back(launch.program);
    EXPECT_EQ(Lines(ReadFile(folder.Path() + "/record")), expected);
    EXPECT_FALSE(fs::exists(folder.Path() + "/root"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, NotElevatedStart,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"-s"}));

// With neither pkexec nor sudo there is no way to ask for root rights: the installer says so,
// silently on the standard error stream, else in a message that waits to be read.
TEST(NotElevatedStartWithoutPkexecOrSudo, SilentSaysWhatIsMissingAndEnds)
{
    ScratchFolder folder;

    const InstallerRun run = RunInstaller(UnprivilegedLaunch(folder, {"-s"}));

    EXPECT_NE(run.exitStatus, -1) << "did not end by itself";
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_FALSE(run.showedWindow);
    EXPECT_NE(run.output.find("neither pkexec nor sudo was found"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(folder.Path() + "/root"));
}

TEST(NotElevatedStartWithoutPkexecOrSudo, ShowsWhatIsMissing)
{
    ScratchFolder folder;
    InstallerProcess process(UnprivilegedLaunch(folder, {}));

    EXPECT_TRUE(WaitFor([&] { return HasVisibleWindow(process.Pid()); }));
    EXPECT_EQ(process.Wait(0).exitStatus, -1) << "still showing the message";
    EXPECT_FALSE(fs::exists(folder.Path() + "/root"));
}

// The indented command in README that removes the installed bundle on Linux.
std::string ReadmeUninstallCommand()
{
    for (const std::string& line : Lines(ReadFile(README_FILE)))
    {
        const std::string indent = "    ";
        if (line.compare(0, indent.size(), indent) == 0 &&
            line.find("rm -rf /usr/lib/vst3/Morlune_2.vst3") == indent.size())
            return line.substr(indent.size());
    }
    return {};
}

#ifdef SHIPPED_INSTALLER
// The shipped installer carries the plug-in bundle that the build made and installs into the
// system's folders only: it runs in a sandbox whose changes to them land below the scratch
// root. README's command takes it all away again.
TEST(ShippedInstaller, InstallsTheBuiltBundleIntoTheSystemFoldersAndReadmesCommandRemovesIt)
{
    if (!Elevated())
        GTEST_SKIP() << "needs administrator rights";
    ScratchInstallRoot root(ScratchInstallRoot::Use::Sandbox);
    ScratchFolder testRoot;
    InstallerLaunch launch = LaunchInto(root, {"-s"});
    launch.program = SHIPPED_INSTALLER;
    // The test programs' install root is no setting of the shipped installer.
    launch.environment["MORLUNE2_INSTALLER_TEST_ROOT"] = testRoot.Path();
    // Without the test programs' leak-check settings the toolkit's caches would count as leaks;
    // the same code is leak-checked through the installer with the fixture.
    launch.environment["ASAN_OPTIONS"] = "detect_leaks=0";

    const InstallerRun run = RunInstaller(launch);
    if (run.exitStatus == 125)
        GTEST_SKIP() << "cannot make a sandbox here: " << run.output;

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(IsInstalled(root, SHIPPED_BUNDLE)) << run.output;
    EXPECT_TRUE(fs::is_empty(testRoot.Path()));

    const std::string command = ReadmeUninstallCommand();
    ASSERT_FALSE(command.empty()) << "README gives no uninstall command";
    InstallerLaunch uninstall;
    uninstall.program = "/bin/sh";
    uninstall.args = {"-c", command};
    uninstall.sandbox = root.Path();
    const InstallerRun removal = RunInstaller(uninstall);
    EXPECT_EQ(removal.exitStatus, 0) << removal.output;

    // Looked at from inside the sandbox: where the system had a copy before, the overlay's
    // upper folder keeps an entry that hides it.
    InstallerLaunch look = uninstall;
    look.args = {"-c", "for f in /usr/lib/vst3/Morlune_2.vst3 /var/lib/morlune2-installer; do "
                       "if [ -e \"$f\" ]; then echo \"$f is still there\"; exit 1; fi; done"};
    const InstallerRun left = RunInstaller(look);
    EXPECT_EQ(left.exitStatus, 0) << left.output;
}
#endif
} // namespace
