// The batch interpreter that runs the installer's command texts where there is no Windows
// command processor.
#include "installer_test_support.h"

#include "batch_interpreter.h"
#include "batch_time_limit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
RunOutcome RunText(const std::string& text)
{
    // Every test except the timeout test uses the shipped limit, so a command that hangs ends as
    // it would in the installer.
    return RunBatchText(text, kShippedBatchTimeLimit);
}

struct SplitCase
{
    const char* command;
    std::vector<std::string> args;
};

class SplitArgumentsTest : public testing::TestWithParam<SplitCase>
{
};

// Quotes group spaces and are removed, and "" gives an empty argument. \" gives a literal quote.
// Backslashes not before a quote stay as they are, and two backslashes before a closing quote
// become one. Quoted parts join the text next to them into one argument, and runs of spaces
// separate arguments.
const SplitCase kSplitCases[] = {
    {"REG ADD \"A\\B C\" /v  Name /d \"\" /f",
     {"REG", "ADD", "A\\B C", "/v", "Name", "/d", "", "/f"}},
    {"/d \"\\\"/usr/lib/vst3/x.bat\\\"\" /f", {"/d", "\"/usr/lib/vst3/x.bat\"", "/f"}},
    {"  tar -xf \"/tmp/a b.tar\"  -C \"/x\"", {"tar", "-xf", "/tmp/a b.tar", "-C", "/x"}},
    {"a\\\\b c\\d", {"a\\\\b", "c\\d"}},
    {"\"ends with\\\\\" x", {"ends with\\", "x"}},
    {"one\"quoted part\"two", {"onequoted parttwo"}},
};

TEST_P(SplitArgumentsTest, ReadsArgumentsAsWindowsProgramsDo)
{
    EXPECT_EQ(SplitArguments(GetParam().command), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Commands, SplitArgumentsTest, testing::ValuesIn(kSplitCases));

const std::string kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Vendor\\Test Product";

class BatchInterpreter : public testing::Test
{
protected:
    // Registry keys are expected as nested folders below the scratch root, one folder level for
    // each backslash-separated part of kKey.
    std::string KeyFolder() const
    {
        return m_root.Path() +
               "/var/lib/morlune2-installer/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Test Vendor/"
               "Test Product";
    }

    ScratchInstallRoot m_root;
};

TEST_F(BatchInterpreter, RegAddStoresAndReplacesStringValuesAndRegDeleteRemovesTheKey)
{
    const std::string add = "REG ADD \"" + kKey + "\" /t REG_SZ /v";
    // Three commands are joined by & on one line, with a leading space and doubled spaces. Path
    // keeps its escaped quotes in the stored value, and Empty is stored as an empty string.
    ASSERT_EQ(RunText(" " + add + " Name /d \"first\" /f & " + add +
                      "  Path /d \"\\\"/a b/c\\\"\" /f & " + add + "  Empty /d \"\" /f"),
              RunOutcome::Succeeded);
    // A second add of the same name with /f replaces the value.
    ASSERT_EQ(RunText(add + " Name /d \"second\" /f"), RunOutcome::Succeeded);
    const std::map<std::string, std::string> expected = {
        {"Name", "second"}, {"Path", "\"/a b/c\""}, {"Empty", ""}};
    EXPECT_EQ(RegistryValues(KeyFolder()), expected);

    // A subkey folder holding a file must not stop REG DELETE from removing the whole key folder.
    WriteFile(KeyFolder() + "/Sub Key/Value", "below the key");
    EXPECT_EQ(RunText("REG DELETE \"" + kKey + "\" /f"), RunOutcome::Succeeded);
    EXPECT_FALSE(fs::exists(KeyFolder()));
    EXPECT_EQ(RunText("REG DELETE \"" + kKey + "\" /f"), RunOutcome::Failed) << "the key is gone";
}

TEST_F(BatchInterpreter, TarUnpacksTheArchiveIntoTheFolder)
{
    const std::string folder = m_root.Path() + "/unpacked";
    fs::create_directories(folder);
    // FIXTURE_ARCHIVE is a string literal, so it joins the neighbouring literals at compile time.
    ASSERT_EQ(RunText("tar -xf \"" FIXTURE_ARCHIVE "\" -C \"" + folder + "\""),
              RunOutcome::Succeeded);
    EXPECT_EQ(Tree(folder), Tree(FIXTURE_BUNDLE));
}

// A tar that does not end (here: it runs a program that does not end at its first checkpoint)
// is killed with what it started when the time is up, and no command after it runs.
TEST_F(BatchInterpreter, TarThatDoesNotEndIsStoppedWithWhatItStartedAndNothingAfterItRuns)
{
    const std::string folder = m_root.Path() + "/unpacked";
    fs::create_directories(folder);
    const std::string pidFile = m_root.Path() + "/stuck.pid";
    const std::string stuck = m_root.Path() + "/stuck.sh";
    // The script writes its pid to a temporary name and renames it, so a reader never sees a
    // partly written file. exec keeps that pid for the sleep that has to be killed.
    WriteFile(stuck, "#!/bin/sh\necho $$ > '" + pidFile + ".new'\nmv '" + pidFile + ".new' '" +
                         pidFile + "'\nexec sleep 3600\n");
    fs::permissions(stuck, fs::perms::owner_all);
    // This makes tar run the script at its first checkpoint, so tar does not end by itself.
    EnvironmentOverride options("TAR_OPTIONS", "--checkpoint=1 --checkpoint-action=exec=" + stuck);
    const std::string add = "REG ADD \"" + kKey + "\" /t REG_SZ /v Name /d \"after\" /f";

    // The REG ADD after & on the same line and the one on the next line must both be skipped once
    // the 1000 ms run out.
    EXPECT_EQ(
        RunBatchText("tar -xf \"" FIXTURE_ARCHIVE "\" -C \"" + folder + "\" & " + add + "\n" + add,
                     std::chrono::milliseconds(1000)),
        RunOutcome::TimedOut);

    // A missing key folder shows that neither add ran.
    EXPECT_FALSE(fs::exists(KeyFolder()));
    // Killed before its checkpoint, on a slow machine, tar has started nothing.
    if (!fs::exists(pidFile))
        return;
    const std::string stat = "/proc/" + std::to_string(std::stoi(ReadFile(pidFile))) + "/stat";
    EXPECT_TRUE(WaitFor(
        [&]
        {
            // Gone, or dead and waiting for its new parent to reap it.
            const std::string fields = fs::exists(stat) ? ReadFile(stat) : "";
            // In /proc/<pid>/stat the state follows the command name in parentheses; Z means the
            // process has died but not yet been reaped.
            return fields.empty() || fields.find(") Z ") != std::string::npos;
        }))
        << "what tar started still runs";
}

TEST_F(BatchInterpreter, RdRemovesTheFolderAndAFailedCommandDoesNotStopTheNextOne)
{
    const std::string kept = m_root.Path() + "/kept";
    const std::string removed = m_root.Path() + "/removed";
    WriteFile(kept + "/file", "x");
    WriteFile(removed + "/deep/file", "x");

    // RD on a missing folder fails, but & still runs the @-prefixed RD; the outcome is Failed
    // because one command failed.
    EXPECT_EQ(
        RunText("RD /S /Q \"" + m_root.Path() + "/missing\" & @RD /S /Q \"" + removed + "\"\n"),
        RunOutcome::Failed);
    EXPECT_FALSE(fs::exists(removed));
    // The untouched sibling shows that RD removed only the folder it was given.
    EXPECT_TRUE(fs::exists(kept + "/file"));
}

// Commands outside the installer's forms are refused and change nothing.
class RefusedCommand : public testing::TestWithParam<std::string>
{
};

TEST_P(RefusedCommand, IsNotRun)
{
    ScratchInstallRoot root;
    const std::string folder = root.Path() + "/folder";
    WriteFile(folder + "/file", "x");
    const auto before = Tree(root.Path());

    std::string command = GetParam();
    // Every FOLDER placeholder becomes the absolute folder path; 6 is the length of "FOLDER".
    for (size_t at; (at = command.find("FOLDER")) != std::string::npos;)
        command.replace(at, 6, folder);

    EXPECT_EQ(RunText(command), RunOutcome::Failed) << command;
    // The whole tree is compared with the snapshot taken before the run, so a refused command must
    // not even create files.
    EXPECT_EQ(Tree(root.Path()), before) << command;
}

// Refused: del and rm, RD without /S or /Q, an unquoted path, two paths, RMDIR, tar with -z, an
// extra option or a relative archive, REG with a non-string type or without /f, key or value names
// containing .., REG DELETE without /f, and REG QUERY.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedCommand,
    testing::Values("del /Q \"FOLDER/file\"", "rm -rf \"FOLDER\"", "RD /S \"FOLDER\"",
                    "RD /Q \"FOLDER\"", "RD /S /Q folder", "RD /S /Q \"FOLDER\" \"FOLDER\"",
                    "RMDIR /S /Q \"FOLDER\"", "tar -xzf \"" FIXTURE_ARCHIVE "\" -C \"FOLDER\"",
                    "tar -xf \"" FIXTURE_ARCHIVE "\" -C \"FOLDER\" --overwrite",
                    "tar -xf \"relative.tar\" -C \"FOLDER\"",
                    "REG ADD \"HKEY_LOCAL_MACHINE\\X\" /t REG_DWORD /v N /d 1 /f",
                    "REG ADD \"HKEY_LOCAL_MACHINE\\X\" /t REG_SZ /v N /d x",
                    "REG ADD \"HKEY_LOCAL_MACHINE\\..\\..\\folder\" /t REG_SZ /v N /d x /f",
                    "REG ADD \"HKEY_LOCAL_MACHINE\\X\" /t REG_SZ /v ../../x /d x /f",
                    "REG DELETE \"HKEY_LOCAL_MACHINE\\..\\..\\folder\" /f",
                    "REG DELETE \"HKEY_LOCAL_MACHINE\\X\"", "REG QUERY \"HKEY_LOCAL_MACHINE\\X\""));
} // namespace
