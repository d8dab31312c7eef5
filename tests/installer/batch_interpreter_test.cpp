// The batch interpreter that runs the installer's command texts where there is no Windows
// command processor.
#include "installer_test_support.h"

#include "batch_interpreter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
struct SplitCase
{
    const char* command;
    std::vector<std::string> args;
};

class SplitArgumentsTest : public testing::TestWithParam<SplitCase>
{
};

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
    ASSERT_EQ(RunBatchText(" " + add + " Name /d \"first\" /f & " + add +
                           "  Path /d \"\\\"/a b/c\\\"\" /f & " + add + "  Empty /d \"\" /f"),
              0);
    ASSERT_EQ(RunBatchText(add + " Name /d \"second\" /f"), 0);
    const std::map<std::string, std::string> expected = {
        {"Name", "second"}, {"Path", "\"/a b/c\""}, {"Empty", ""}};
    EXPECT_EQ(RegistryValues(KeyFolder()), expected);

    WriteFile(KeyFolder() + "/Sub Key/Value", "below the key");
    EXPECT_EQ(RunBatchText("REG DELETE \"" + kKey + "\" /f"), 0);
    EXPECT_FALSE(fs::exists(KeyFolder()));
    EXPECT_EQ(RunBatchText("REG DELETE \"" + kKey + "\" /f"), 1) << "the key is gone";
}

TEST_F(BatchInterpreter, TarUnpacksTheArchiveIntoTheFolder)
{
    const std::string folder = m_root.Path() + "/unpacked";
    fs::create_directories(folder);
    ASSERT_EQ(RunBatchText("tar -xf \"" FIXTURE_ARCHIVE "\" -C \"" + folder + "\""), 0);
    EXPECT_EQ(Tree(folder), Tree(FIXTURE_BUNDLE));
}

TEST_F(BatchInterpreter, RdRemovesTheFolderAndAFailedCommandDoesNotStopTheNextOne)
{
    const std::string kept = m_root.Path() + "/kept";
    const std::string removed = m_root.Path() + "/removed";
    WriteFile(kept + "/file", "x");
    WriteFile(removed + "/deep/file", "x");

    EXPECT_EQ(RunBatchText("RD /S /Q \"" + m_root.Path() + "/missing\" & @RD /S /Q \"" + removed +
                           "\"\n"),
              1);
    EXPECT_FALSE(fs::exists(removed));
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
    for (size_t at; (at = command.find("FOLDER")) != std::string::npos;)
        command.replace(at, 6, folder);

    EXPECT_EQ(RunBatchText(command), 1) << command;
    EXPECT_EQ(Tree(root.Path()), before) << command;
}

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
