#pragma once

#include <gtest/gtest.h>
#include <wx/log.h>

#include <chrono>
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

// Points the installer's folders (common VST 3 folder, registry) into a scratch root for the
// test's lifetime.
class ScratchInstallRoot
{
public:
    ScratchInstallRoot();
    ~ScratchInstallRoot();

    const std::string& Path() const { return m_root.Path(); }
    std::string TargetFolder() const;
    std::string UninstallKeyFolder() const;

private:
    ScratchFolder m_root;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// Every file and folder below the folder, by relative path; a folder's content is "<folder>".
std::map<std::string, std::string> Tree(const std::string& folder);

// The uninstall entry's values, by name.
std::map<std::string, std::string> RegistryValues(const std::string& keyFolder);

// Polls the condition until it holds or the time is up; returns its last result. The batch
// files run detached from the installer, which never learns when they are done.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Waits until the started batch files have unpacked the bundle into the target folder (next to
// uninstall.bat) and registered the five values of the uninstall entry.
bool WaitForInstallation(const ScratchInstallRoot& root,
                         const std::string& bundle = FIXTURE_BUNDLE);

// The values the registration batch file must store for an installation into the root.
std::map<std::string, std::string> ExpectedUninstallValues(const ScratchInstallRoot& root);
