// The installation step into a scratch root, with the fixture bundle as the archive in the
// image. The batch files run detached, so the tests wait for what they leave behind.
#include "installer_test_support.h"

#include "archive_image.h"
#include "batch_interpreter.h"
#include "install_locations.h"
#include "installation_step.h"
#include "my_frame.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
const std::string kKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "Quill Mere Morlune 2.0";

std::string BatchFile(int number)
{
    return InstallerTempFolder() + "/temp_quillmere_" + std::to_string(number) + ".bat";
}

std::string ExpectedExtraction(const ScratchInstallRoot& root)
{
    return "tar -xf \"" + InstallerTempFolder() + "/temp_quillmere_Morlune_2.tar\" -C \"" +
           root.TargetFolder() + "\"";
}

std::string ExpectedRegistration(const ScratchInstallRoot& root)
{
    const std::string add = "REG ADD \"" + kKey + "\" /t REG_SZ /v";
    return " " + add + " DisplayName /d \"Quill Mere Morlune 2.0\" /f & " + add +
           "  InstallLocation /d \"" + root.TargetFolder() + "\" /f & " + add +
           "  UninstallString /d \"\\\"" + root.TargetFolder() + "/uninstall.bat\\\"\" /f & " +
           add + "  Publisher /d \"Quill Mere\" /f & " + add + "  DisplayVersion /d \"\" /f";
}

std::string ExpectedUninstallScript(const ScratchInstallRoot& root)
{
    return "REG DELETE \"" + kKey + "\" /f\n@RD /S /Q \"" + root.TargetFolder() + "\"";
}
} // namespace

TEST(InstallationStep, ImageHoldsTheFixtureArchive)
{
    const std::string archive = ReadFile(FIXTURE_ARCHIVE);
    ASSERT_EQ(g_archiveSize, static_cast<int32_t>(archive.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_archiveStart), archive.size()), archive);
    // ustar headers, two zero blocks at the end.
    ASSERT_EQ(archive.size() % 512, 0u);
    EXPECT_EQ(archive.substr(0, 3), std::string("./\0", 3));
    EXPECT_EQ(archive.substr(257, 8), std::string("ustar\0"
                                                  "00",
                                                  8));
    EXPECT_EQ(archive.substr(archive.size() - 1024), std::string(1024, '\0'));
}

TEST(InstallationStep, CleanInstallWritesArchiveBatchFilesAndUninstallScript)
{
    ScratchInstallRoot root;
    const int first = g_batchFileCounter;

    MyFrame::Install();

    EXPECT_EQ(g_batchFileCounter, first + 2);
    EXPECT_TRUE(fs::is_directory(root.TargetFolder()));
    EXPECT_EQ(ReadFile(InstallerTempFolder() + "/temp_quillmere_Morlune_2.tar"),
              std::string(reinterpret_cast<const char*>(g_archiveStart), g_archiveSize));
    EXPECT_EQ(ReadFile(BatchFile(first)), ExpectedExtraction(root));
    EXPECT_EQ(ReadFile(BatchFile(first + 1)), ExpectedRegistration(root));
    EXPECT_EQ(ReadFile(root.TargetFolder() + "/uninstall.bat"), ExpectedUninstallScript(root));

    EXPECT_TRUE(WaitForInstallation(root))
        << "installed tree or uninstall entry incomplete; entry holds "
        << RegistryValues(root.UninstallKeyFolder()).size() << " values";
}

TEST(InstallationStep, InstallAgainReplacesTheFolderAndUsesTheNextBatchFiles)
{
    ScratchInstallRoot root;
    WriteFile(root.TargetFolder() + "/Contents/x86_64-linux/old_module.so", "old");
    WriteFile(root.TargetFolder() + "/leftover/notes.txt", "old");
    const int first = g_batchFileCounter;

    MyFrame::Install();
    ASSERT_TRUE(WaitForInstallation(root));
    WriteFile(root.TargetFolder() + "/Contents/Resources/stale.txt", "stale");
    WriteFile(BatchFile(first + 2), "a stale batch file of the same name");

    MyFrame::Install();

    EXPECT_EQ(g_batchFileCounter, first + 4);
    EXPECT_EQ(ReadFile(BatchFile(first + 2)), ExpectedExtraction(root));
    EXPECT_EQ(ReadFile(BatchFile(first + 3)), ExpectedRegistration(root));
    EXPECT_TRUE(WaitForInstallation(root));
    EXPECT_FALSE(fs::exists(root.TargetFolder() + "/leftover"));
}

TEST(InstallationStep, UninstallScriptRemovesTheEntryAndTheFolder)
{
    ScratchInstallRoot root;
    MyFrame::Install();
    ASSERT_TRUE(WaitForInstallation(root));

    EXPECT_EQ(RunBatchFile(root.TargetFolder() + "/uninstall.bat"), 0);

    EXPECT_FALSE(fs::exists(root.UninstallKeyFolder()));
    EXPECT_TRUE(fs::is_directory(fs::path(root.UninstallKeyFolder()).parent_path()));
    EXPECT_FALSE(fs::exists(root.TargetFolder()));
    EXPECT_TRUE(fs::is_directory(root.Path() + "/usr/lib/vst3"));
}

TEST(InstallationStep, FolderThatCannotBeMadeStopsTheStepWithAnError)
{
    ScratchInstallRoot root;
    WriteFile(root.Path() + "/usr/lib", "a file where the folder would be");
    const int first = g_batchFileCounter;
    LogCapture log;

    MyFrame::Install();

    EXPECT_EQ(g_batchFileCounter, first);
    EXPECT_FALSE(fs::exists(BatchFile(first)));
    EXPECT_NE(log.Text().find("\"" + root.TargetFolder() + "\""), std::string::npos) << log.Text();
}

TEST(WriteBufferToFile, ReplacesTheFileAndSkipsOneItCannotOpen)
{
    ScratchFolder folder;
    const std::string path = folder.Path() + "/out.bin";
    WriteFile(path, "a longer old content");

    const char bytes[] = {'n', 'e', 'w', '\0', 'x'};
    WriteBufferToFile(path, bytes, 5);
    EXPECT_EQ(ReadFile(path), std::string(bytes, 5));

    WriteBufferToFile(folder.Path() + "/missing/out.bin", bytes, 5);
    EXPECT_FALSE(fs::exists(folder.Path() + "/missing"));
}
