/*
 * Shared fixtures for the installer tests, so each test can point the installer at scratch
 * folders, capture what it logs and compare what it leaves on disk. The global environment runs
 * first and sets TMPDIR, so every later ScratchFolder, and each ScratchInstallRoot built on one,
 * is created below that folder and removed with it. EnterPrivateMountNamespace must run before any
 * SmallFileSystem, because the flag it sets decides whether a tmpfs is mounted at all. Tree and
 * RegistryValues turn folders into maps of relative name to content, and IsInstalled compares
 * those maps against a bundle's tree and ExpectedUninstallValues.
 */
#include "installer_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <thread>

namespace fs = std::filesystem;

void ScratchTempFolderEnvironment::SetUp()
{
    // mkdtemp fills in the six X's in place and creates the folder with owner-only access.
    // pattern.data() is therefore passed as a writable buffer, and pattern holds the created name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "morlune2-installer-tests-XXXXXX").string();
    // A failed ASSERT returns from SetUp early, leaving m_path empty and TMPDIR unchanged.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_path = pattern;
    // Open to other users: a test runs the installer as one.
    fs::permissions(m_path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // temp_directory_path consults TMPDIR on POSIX, so scratch folders made after this lie inside
    // m_path. The 1 replaces any TMPDIR the program was started with.
    setenv("TMPDIR", m_path.c_str(), 1);
}

void ScratchTempFolderEnvironment::TearDown()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(m_path, error);
}

EnvironmentOverride::EnvironmentOverride(const char* name, std::optional<std::string> value)
    : m_name(name)
{
    // An unset variable leaves m_previous empty, so the destructor unsets it instead of restoring
    // an empty string.
    if (const char* previous = std::getenv(name))
        m_previous = previous;
    // An empty optional unsets the variable. An optional holding "" sets it to an empty value.
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

EnvironmentOverride::~EnvironmentOverride()
{
    if (m_previous)
        setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

// SetActiveTarget hands back the target that was active. It is kept so the destructor can restore
// it, which lets nested captures unwind in reverse order.
LogCapture::LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}

LogCapture::~LogCapture()
{
    wxLog::SetActiveTarget(m_previous);
}

// The level is ignored. Each message gets its own trailing newline, so a search for a text ending
// in "\n" matches a whole message.
void LogCapture::DoLogTextAtLevel(wxLogLevel, const wxString& message)
{
    m_text += message.ToStdString() + "\n";
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "morlune2-installer-test-XXXXXX").string();
    // A constructor cannot use ASSERT, so the failure is recorded and the test goes on.
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot create a scratch folder";
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    fs::remove_all(m_path, error);
}

ScratchInstallRoot::ScratchInstallRoot(Use use) : m_use(use)
{
    // m_root is declared first and is already built here. Only InstallRoot use exports the path; a
    // Sandbox root is a plain scratch folder.
    if (m_use == Use::InstallRoot)
        setenv("MORLUNE2_INSTALLER_TEST_ROOT", Path().c_str(), 1);
}

ScratchInstallRoot::~ScratchInstallRoot()
{
    // The variable is unset, not restored, so a value it had before the constructor is not brought
    // back.
    if (m_use == Use::InstallRoot)
        unsetenv("MORLUNE2_INSTALLER_TEST_ROOT");
}

std::string ScratchInstallRoot::TargetFolder() const
{
    // With a root of /tmp/s/abc this yields /tmp/s/abc/usr/lib/vst3/ followed by the bundle name.
    return Path() + "/usr/lib/vst3/Morlune_2.vst3";
}

std::string ScratchInstallRoot::UninstallKeyFolder() const
{
    // The registry key is mirrored as nested folders below the root, with one file per value,
    // which RegistryValues reads back.
    return Path() + "/var/lib/morlune2-installer/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/"
                    "Windows/CurrentVersion/Uninstall/Quill Mere Morlune 2.0";
}

std::string ScratchInstallRoot::InstalledTargetFolder() const
{
    // In InstallRoot use the installer's own path includes the root. In a sandbox it names the
    // system path, which is mapped below the root.
    return m_use == Use::InstallRoot ? TargetFolder() : "/usr/lib/vst3/Morlune_2.vst3";
}

namespace
{
// Written once by EnterPrivateMountNamespace and read by each SmallFileSystem.
bool g_privateMountNamespace = false;
} // namespace

SmallFileSystem::SmallFileSystem(const std::string& folder, size_t bytes) : m_folder(folder)
{
    fs::create_directories(folder);
    // Without a private namespace the folder exists but nothing is mounted and Mounted() stays
    // false, so no mount is left in the outer namespace.
    if (!g_privateMountNamespace)
        return;
    // For example, bytes 65536 gives "size=65536,mode=0755".
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    m_mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        umount2(m_folder.c_str(), MNT_DETACH);
}

void EnterPrivateMountNamespace()
{
    // Both steps must succeed. Making / recursively private stops later mounts from propagating
    // back to the parent namespace; unshare fails without the needed privilege, leaving the flag
    // false.
    g_privateMountNamespace = unshare(CLONE_NEWNS) == 0 &&
                              mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::string ReadFile(const std::string& path)
{
    // A missing or unreadable file yields an empty string rather than an error, which lets callers
    // poll for files not yet written.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the content is on disk when
    // WriteFile returns.
    std::ofstream(path, std::ios::binary) << content;
}

std::map<std::string, std::string> Tree(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    // A missing folder or an error while walking ends the loop quietly, giving an empty or partial
    // map instead of throwing.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
    {
        // Keys are relative, so trees under different roots compare equal; folder/a/b.txt becomes
        // "a/b.txt".
        const std::string relative = fs::relative(it->path(), folder).string();
        // Folders get a marker value so that empty folders are compared too.
        tree[relative] = it->is_directory() ? "<folder>" : ReadFile(it->path().string());
    }
    return tree;
}

std::map<std::string, std::string> RegistryValues(const std::string& keyFolder)
{
    std::map<std::string, std::string> values;
    std::error_code error;
    // Only the top level is read: each file's name is a value name and its content is the value.
    for (fs::directory_iterator it(keyFolder, error), end; !error && it != end; it.increment(error))
        values[it->path().filename().string()] = ReadFile(it->path().string());
    return values;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls every 20 ms. Past the deadline the condition is checked once more, so a result reached
    // during the last sleep still counts.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::map<std::string, std::string> ExpectedUninstallValues(const ScratchInstallRoot& root)
{
    return {
        {"DisplayName", "Quill Mere Morlune 2.0"},
        {"InstallLocation", root.InstalledTargetFolder()},
        {"UninstallString", "\"" + root.InstalledTargetFolder() + "/uninstall.bat\""},
        {"Publisher", "Quill Mere"},
        {"DisplayVersion", ""},
    };
}

bool IsInstalled(const ScratchInstallRoot& root, const std::string& bundle)
{
    auto tree = Tree(bundle);
    // The bundle has no uninstall.bat, so the expected tree gets whatever the target holds. This
    // checks only that the file is present: if it is missing, the key exists only in the expected
    // map and the maps differ.
    tree["uninstall.bat"] = ReadFile(root.TargetFolder() + "/uninstall.bat");
    return Tree(root.TargetFolder()) == tree &&
           RegistryValues(root.UninstallKeyFolder()) == ExpectedUninstallValues(root);
}

bool NothingRegisteredOrUnpacked(const ScratchInstallRoot& root)
{
    // Both must be absent. A leftover target folder or key folder alone makes this false.
    return !fs::exists(root.TargetFolder()) && !fs::exists(root.UninstallKeyFolder());
}
