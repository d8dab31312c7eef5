#pragma once

#include <gtest/gtest.h>
#include <wx/log.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Points TMPDIR at a scratch folder for the whole test program, so the installer's temporary
// folders are made there and go with it. Installed by the tests' main functions.
class ScratchTempFolderEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::string m_path;
};

// Sets an environment variable (or unsets it, with no value) for the scope's lifetime.
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char* name, std::optional<std::string> value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// Collects the toolkit's log messages, one a line, for the scope's lifetime.
class LogCapture : public wxLog
{
public:
    LogCapture();
    ~LogCapture() override;

    const std::string& Text() const { return m_text; }

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& message) override;

private:
    wxLog* m_previous;
    std::string m_text;
};

// A scratch folder of its own, removed with everything in it at the end of its scope.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A scratch root that stands for the file system's root for one installer: the test programs'
// install root (MORLUNE2_INSTALLER_TEST_ROOT) for the test's lifetime, or the sandbox of an
// installer run (InstallerLaunch::sandbox), where the system's folders are mapped below it.
class ScratchInstallRoot
{
public:
    enum class Use
    {
        InstallRoot,
        Sandbox
    };
    explicit ScratchInstallRoot(Use use = Use::InstallRoot);
    ~ScratchInstallRoot();

    const std::string& Path() const { return m_root.Path(); }
    Use Kind() const { return m_use; }
    // Where the bundle and the uninstall entry lie, as the test sees them.
    std::string TargetFolder() const;
    std::string UninstallKeyFolder() const;
    // The bundle folder as the installer names it.
    std::string InstalledTargetFolder() const;

private:
    ScratchFolder m_root;
    Use m_use;
};

// A small file system (tmpfs) of its own at the folder for the scope's lifetime, to fill up.
// Mounted only inside the test program's own mount namespace (EnterPrivateMountNamespace), so it
// goes with the program in any case; Mounted() is false where there is none.
class SmallFileSystem
{
public:
    SmallFileSystem(const std::string& folder, size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// Puts this process into a mount namespace of its own, where allowed; called first thing in the
// test programs' main functions, while they have one thread.
void EnterPrivateMountNamespace();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// Every file and folder below the folder, by relative path; a folder's content is "<folder>".
std::map<std::string, std::string> Tree(const std::string& folder);

// The uninstall entry's values, by name.
std::map<std::string, std::string> RegistryValues(const std::string& keyFolder);

// Polls the condition until it holds or the time is up; returns its last result.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(120));

// The values the registration batch file must store for an installation into the root.
std::map<std::string, std::string> ExpectedUninstallValues(const ScratchInstallRoot& root);

// True when the bundle's tree lies in the target folder next to uninstall.bat and the uninstall
// entry holds its five values. The installer has done both before it returns.
bool IsInstalled(const ScratchInstallRoot& root, const std::string& bundle = FIXTURE_BUNDLE);

// True when neither the bundle folder nor the uninstall entry is there.
bool NothingRegisteredOrUnpacked(const ScratchInstallRoot& root);
