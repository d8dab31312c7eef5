// The installation step into a scratch root, with the fixture bundle as the archive in the
// image.
#include "installer_test_support.h"

#include "archive_image.h"
#include "batch_interpreter.h"
#include "batch_time_limit.h"
#include "install_locations.h"
#include "installation_step.h"
#include "my_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The uninstall entry's key, shared by the expected registration commands and the expected
// uninstall script.
const std::string kKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "Quill Mere Morlune 2.0";

// Batch files are numbered from g_batchFileCounter, so with the counter at 3 before an install,
// that install writes temp_quillmere_3.bat and temp_quillmere_4.bat.
std::string BatchFile(int number)
{
    return InstallerTempFolder().path + "/temp_quillmere_" + std::to_string(number) + ".bat";
}

std::string ExpectedExtraction(const ScratchInstallRoot& root)
{
    // The whole expected text of the extraction batch file: tar unpacks the archive copy in the
    // temporary folder into the target folder, both paths quoted, with no trailing newline.
    return "tar -xf \"" + InstallerTempFolder().path + "/temp_quillmere_Morlune_2.tar\" -C \"" +
           root.TargetFolder() + "\"";
}

std::string ExpectedRegistration(const ScratchInstallRoot& root)
{
    // The leading space, the doubled spaces before the value names and the empty DisplayVersion
    // are part of the expected bytes, because the file is compared as a whole.
    const std::string add = "REG ADD \"" + kKey + "\" /t REG_SZ /v";
    return " " + add + " DisplayName /d \"Quill Mere Morlune 2.0\" /f & " + add +
           "  InstallLocation /d \"" + root.TargetFolder() + "\" /f & " + add +
           "  UninstallString /d \"\\\"" + root.TargetFolder() + "/uninstall.bat\\\"\" /f & " +
           add + "  Publisher /d \"Quill Mere\" /f & " + add + "  DisplayVersion /d \"\" /f";
}

std::string ExpectedUninstallScript(const ScratchInstallRoot& root)
{
    // The registry entry is deleted before the folder that holds this very script is removed, one
    // command per line.
    return "REG DELETE \"" + kKey + "\" /f\n@RD /S /Q \"" + root.TargetFolder() + "\"";
}

TEST(InstallationStep, ImageHoldsTheFixtureArchive)
{
    const std::string archive = ReadFile(FIXTURE_ARCHIVE);
    // The archive linked into the image must be the fixture archive byte for byte, both in size
    // and in content.
    ASSERT_EQ(g_archiveSize, static_cast<int32_t>(archive.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_archiveStart), archive.size()), archive);
    // ustar headers, two zero blocks at the end.
    ASSERT_EQ(archive.size() % 512, 0u);
    // The first entry's name is "./" followed by the NUL that ends the name field.
    EXPECT_EQ(archive.substr(0, 3), std::string("./\0", 3));
    // The ustar magic sits at offset 257, and the two version bytes "00" follow its NUL.
    EXPECT_EQ(archive.substr(257, 8), std::string("ustar\0"
                                                  "00",
                                                  8));
    // The archive ends with two zero blocks of 512 bytes each, 1024 bytes in all.
    EXPECT_EQ(archive.substr(archive.size() - 1024), std::string(1024, '\0'));
}

TEST(InstallationStep, CleanInstallWritesArchiveBatchFilesAndUninstallScript)
{
    ScratchInstallRoot root;
    const int first = g_batchFileCounter;

    EXPECT_TRUE(MyFrame::Install());

    // A clean install runs exactly two batch files: extraction, then registration.
    EXPECT_EQ(g_batchFileCounter, first + 2);
    // The archive copy stays in the temporary folder and holds exactly the image's bytes.
    EXPECT_EQ(ReadFile(InstallerTempFolder().path + "/temp_quillmere_Morlune_2.tar"),
              std::string(reinterpret_cast<const char*>(g_archiveStart), g_archiveSize));
    EXPECT_EQ(ReadFile(BatchFile(first)), ExpectedExtraction(root));
    EXPECT_EQ(ReadFile(BatchFile(first + 1)), ExpectedRegistration(root));
    EXPECT_EQ(ReadFile(root.TargetFolder() + "/uninstall.bat"), ExpectedUninstallScript(root));
    EXPECT_TRUE(IsInstalled(root)) << "installed tree or uninstall entry incomplete; entry holds "
                                   << RegistryValues(root.UninstallKeyFolder()).size() << " values";
}

TEST(InstallationStep, InstallAgainReplacesTheFolderAndUsesTheNextBatchFiles)
{
    ScratchInstallRoot root;
    // Files left from an earlier installation are placed before the first install, so the test can
    // show that installing replaces the folder instead of merging into it.
    WriteFile(root.TargetFolder() + "/Contents/x86_64-linux/old_module.so", "old");
    WriteFile(root.TargetFolder() + "/leftover/notes.txt", "old");
    const int first = g_batchFileCounter;

    ASSERT_TRUE(MyFrame::Install());
    ASSERT_TRUE(IsInstalled(root));
    WriteFile(root.TargetFolder() + "/Contents/Resources/stale.txt", "stale");
    // A file is put in advance at the name the second install's first batch file will use, so the
    // check below shows that it is overwritten and not kept or appended to.
    WriteFile(BatchFile(first + 2), "a stale batch file of the same name");

    EXPECT_TRUE(MyFrame::Install());

    EXPECT_EQ(g_batchFileCounter, first + 4);
    EXPECT_EQ(ReadFile(BatchFile(first + 2)), ExpectedExtraction(root));
    EXPECT_EQ(ReadFile(BatchFile(first + 3)), ExpectedRegistration(root));
    EXPECT_TRUE(IsInstalled(root));
    EXPECT_FALSE(fs::exists(root.TargetFolder() + "/leftover"));
}

TEST(InstallationStep, UninstallScriptRemovesTheEntryAndTheFolder)
{
    ScratchInstallRoot root;
    ASSERT_TRUE(MyFrame::Install());
    ASSERT_TRUE(IsInstalled(root));

    // The shipped uninstall script is run through the batch interpreter under the shipped time
    // limit, just as an uninstall would run it.
    EXPECT_EQ(RunBatchFile(root.TargetFolder() + "/uninstall.bat", kShippedBatchTimeLimit),
              RunOutcome::Succeeded);

    EXPECT_FALSE(fs::exists(root.UninstallKeyFolder()));
    // Only the entry's own key folder goes; its parent must remain.
    EXPECT_TRUE(fs::is_directory(fs::path(root.UninstallKeyFolder()).parent_path()));
    EXPECT_FALSE(fs::exists(root.TargetFolder()));
    // Removal stops at the bundle folder, and the shared plug-in folder above it stays.
    EXPECT_TRUE(fs::is_directory(root.Path() + "/usr/lib/vst3"));
}

// Every folder the installation makes can be read by users, whatever root's umask.
TEST(InstallationStep, FoldersAreOpenToUsersWhateverTheUmask)
{
    ScratchInstallRoot root;
    // A 077 umask would make new folders owner-only. It is restored before the assertion, so a
    // failing install cannot leave it set for later tests.
    const mode_t previous = umask(077);
    const bool installed = MyFrame::Install();
    umask(previous);
    ASSERT_TRUE(installed);

    std::vector<fs::path> folders;
    for (const char* top : {"/usr", "/var"})
    {
        folders.push_back(root.Path() + top);
        for (const auto& entry : fs::recursive_directory_iterator(root.Path() + top))
        {
            if (entry.is_directory())
                folders.push_back(entry.path());
        }
    }
    // More than ten folders shows that the walk really reached the installed tree, so the
    // permission loop below cannot pass on an empty list.
    EXPECT_GT(folders.size(), 10u);
    for (const fs::path& folder : folders)
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec)
            << folder;
}

// GNU tar reads escapes such as \057 ('/') in names; the target folder is taken as it is.
TEST(InstallationStep, BackslashesInTheTargetPathAreTakenLiterally)
{
    ScratchFolder scratch;
    // If tar turned each \057 in the target path into '/', "p/../victim" would resolve to
    // scratch/victim, and the bundle would land in this folder.
    const std::string elsewhere = scratch.Path() + "/victim/usr/lib/vst3/Morlune_2.vst3";
    fs::create_directories(elsewhere);
    fs::create_directories(scratch.Path() + "/p");
    const std::string literal = scratch.Path() + "/p\\057..\\057victim";
    EnvironmentOverride installRoot("MORLUNE2_INSTALLER_TEST_ROOT", literal);

    EXPECT_TRUE(MyFrame::Install());

    // Nothing may have been unpacked through the escaped path.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    auto tree = Tree(FIXTURE_BUNDLE);
    tree["uninstall.bat"] = ReadFile(TargetFolder() + "/uninstall.bat");
    // The folder with backslashes in its name holds the fixture bundle plus uninstall.bat.
    EXPECT_EQ(Tree(literal + "/usr/lib/vst3/Morlune_2.vst3"), tree);
}

// A step that fails stops the installation with a message and leaves nothing installed: no
// bundle folder, no uninstall entry (an earlier one goes too, its folder being gone), no
// half-written archive or batch file.
struct FailedStep
{
    // This is used as the test's name by the instantiation and by PrintTo.
    const char* name;
    // Arranges the fault after a first, good installation; returns false when it cannot.
    std::function<bool(const ScratchInstallRoot&, std::vector<std::unique_ptr<SmallFileSystem>>&)>
        arrange;
    // This is how far g_batchFileCounter must advance during the failing install, which is how
    // many batch files it started before stopping.
    int batchFilesRun;
    // This substring must appear in the captured log.
    const char* message;
};

// Lets GoogleTest print a case by its name instead of dumping the bytes of the struct with its
// std::function.
void PrintTo(const FailedStep& step, std::ostream* out)
{
    *out << step.name;
}

// Pages of 4096 bytes that a tmpfs gives the archive.
size_t ArchivePages()
{
    // Rounds up to whole pages, for example 10000 bytes gives (10000 + 4095) / 4096 = 3 pages,
    // which is 12288 bytes.
    return (static_cast<size_t>(g_archiveSize) + 4095) / 4096 * 4096;
}

const char* const kTimeLimitVariable = "MORLUNE2_INSTALLER_TEST_BATCH_TIME_LIMIT_MS";

bool Mount(std::vector<std::unique_ptr<SmallFileSystem>>& mounts, const std::string& folder,
           size_t bytes)
{
    // The mount is kept in the test's vector so it stays mounted until the test ends; a false
    // return makes the test skip.
    mounts.push_back(std::make_unique<SmallFileSystem>(folder, bytes));
    return mounts.back()->Mounted();
}

const FailedStep kFailedSteps[] = {
    {"TargetBlockedByAFile",
     [](const ScratchInstallRoot& root, auto&)
     {
         // A file at usr/lib makes creating the target folder fail before any batch file exists.
         fs::remove_all(root.Path() + "/usr");
         WriteFile(root.Path() + "/usr/lib", "a file where the folder would be");
         return true;
     },
     0, "Could not prepare the folder"},
    {"FullTargetFileSystem",
     [](const ScratchInstallRoot& root, auto& mounts)
     { return Mount(mounts, root.Path() + "/usr/lib/vst3", 8192); },
     1, "Could not unpack the archive into"},
    {"TarLeavesAFileOut",
     [](const ScratchInstallRoot&, auto&)
     { return setenv("TAR_OPTIONS", "--exclude=*.so", 1) == 0; },
     1, "\"./Contents/x86_64-linux/Morlune_2.so\" is missing or incomplete"},
    {"TarDoesNotEnd",
     [](const ScratchInstallRoot&, auto&)
     {
         // tar sleeps for an hour at its first checkpoint, while the batch time limit is lowered
         // to one second, so the extraction is stopped.
         return setenv("TAR_OPTIONS", "--checkpoint=1 --checkpoint-action=sleep=3600", 1) == 0 &&
                setenv(kTimeLimitVariable, "1000", 1) == 0;
     },
     1, "its batch file did not end in time and was stopped"},
    {"FullTemporaryFolder",
     [](const ScratchInstallRoot&, auto& mounts)
     { return Mount(mounts, InstallerTempFolder().path, ArchivePages() - 4096); },
     0, "Could not write the archive"},
    {"NoRoomForTheBatchFile",
     [](const ScratchInstallRoot&, auto& mounts)
     { return Mount(mounts, InstallerTempFolder().path, ArchivePages()); },
     0, "Could not write a batch file into the temporary folder"},
    {"RegistryCannotBeWritten",
     [](const ScratchInstallRoot& root, auto&)
     {
         const std::string registry = root.Path() + "/var/lib/morlune2-installer/registry";
         fs::remove_all(registry);
         // A file at the hive's path blocks the key folders under it, so only the second batch
         // file, which registers, fails.
         WriteFile(registry + "/HKEY_LOCAL_MACHINE", "a file where the key would be");
         return true;
     },
     2, "Could not register the uninstall entry"},
};

class InstallationStepFailure : public testing::TestWithParam<FailedStep>
{
protected:
    void TearDown() override
    {
        // setenv in the arrangements changes the whole process, so both variables are cleared to
        // keep later tests from running tar with them.
        unsetenv("TAR_OPTIONS");
        unsetenv(kTimeLimitVariable);
    }
};

TEST_P(InstallationStepFailure, ReportsItAndLeavesNothingInstalled)
{
    ScratchInstallRoot root;
    // A first, good installation gives the failing one an earlier entry and folder that must be
    // gone afterwards.
    ASSERT_TRUE(MyFrame::Install());
    std::vector<std::unique_ptr<SmallFileSystem>> mounts;
    if (!GetParam().arrange(root, mounts))
        GTEST_SKIP() << "cannot mount a small file system here";
    // The counter is taken after the good install, so only the failing install's batch files are
    // counted.
    const int first = g_batchFileCounter;
    LogCapture log;

    EXPECT_FALSE(MyFrame::Install());

    EXPECT_NE(log.Text().find(GetParam().message), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("; nothing was installed.\n"), std::string::npos) << log.Text();
    EXPECT_TRUE(NothingRegisteredOrUnpacked(root));
    EXPECT_EQ(g_batchFileCounter, first + GetParam().batchFilesRun);
    // A batch file that could not be written would have taken the current counter's number, so no
    // file may be left under that name.
    EXPECT_FALSE(fs::exists(BatchFile(g_batchFileCounter))) << "a batch file half written";
    const std::string archive = InstallerTempFolder().path + "/temp_quillmere_Morlune_2.tar";
    // An archive copy may remain, but only a complete one.
    if (fs::exists(archive))
        EXPECT_EQ(fs::file_size(archive), static_cast<uintmax_t>(g_archiveSize));
}

INSTANTIATE_TEST_SUITE_P(Steps, InstallationStepFailure, testing::ValuesIn(kFailedSteps),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteCase
{
    const char* name;
    size_t fileSystemBytes; // 0: no file system of its own
    const char* file;
    size_t length;
    bool written;
};

void PrintTo(const WriteCase& write, std::ostream* out)
{
    *out << write.name;
}

class WriteBufferToFileTest : public testing::TestWithParam<WriteCase>
{
};

TEST_P(WriteBufferToFileTest, WritesTheWholeBufferOrLeavesNoFile)
{
    ScratchFolder folder;
    std::unique_ptr<SmallFileSystem> small;
    if (GetParam().fileSystemBytes != 0)
    {
        small =
            std::make_unique<SmallFileSystem>(folder.Path() + "/small", GetParam().fileSystemBytes);
        if (!small->Mounted())
            GTEST_SKIP() << "cannot mount a small file system here";
    }
    const std::string path = folder.Path() + GetParam().file;
    // Old content is written wherever the folder exists, so a successful write must replace it and
    // a failed write must remove it too.
    if (fs::is_directory(fs::path(path).parent_path()))
        WriteFile(path, "an old content");
    std::string bytes(GetParam().length, 'x');
    // A NUL at index 1 checks that the whole length is written and not just up to the first NUL.
    bytes[1] = '\0';

    EXPECT_EQ(WriteBufferToFile(path, bytes.data(), static_cast<int32_t>(bytes.size())),
              GetParam().written);

    if (GetParam().written)
        EXPECT_EQ(ReadFile(path), bytes);
    else
        EXPECT_FALSE(fs::exists(path));
}

// 8192 bytes exactly fill the 8192-byte file system, and 8193 is one byte too many.
const WriteCase kWriteCases[] = {
    {"ReplacesAnOldFile", 0, "/out.bin", 5, true},
    {"FolderMissing", 0, "/missing/out.bin", 5, false},
    {"FitsTheFileSystem", 8192, "/small/out.bin", 8192, true},
    {"FileSystemFull", 8192, "/small/out.bin", 8193, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WriteBufferToFileTest, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
