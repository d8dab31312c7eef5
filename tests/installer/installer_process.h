#pragma once

#include <map>
#include <string>
#include <vector>

// The installer program run as a person would start it, with the fixture bundle as its archive.
struct InstallerRun
{
    int exitStatus = -1;       // -1 when it did not end by itself in time and was killed
    std::string output;        // standard output and standard error
    bool showedWindow = false; // a window of the process was on the display while it ran
};

struct InstallerLaunch
{
    std::string program = INSTALLER_WITH_FIXTURE;
    std::vector<std::string> args;
    // Added to (or replacing) this process's environment.
    std::map<std::string, std::string> environment;
    bool asUnprivilegedUser = false; // as "nobody"; needs this process to run as root
    // When set, a scratch folder: the program runs in a mount namespace of its own where /usr/lib
    // and /var/lib are overlays whose changes land in <sandbox>/usr/lib and <sandbox>/var/lib,
    // so that an installer that knows only the system's folders installs there. The program is
    // not started (exit status 125) when the sandbox cannot be made.
    std::string sandbox;
};

class InstallerProcess
{
public:
    explicit InstallerProcess(const InstallerLaunch& launch);
    ~InstallerProcess(); // kills the process if it still runs

    int Pid() const { return m_pid; }
    // Waits until the process ends, killing it after the timeout.
    InstallerRun Wait(int timeoutMs);

private:
    int m_pid = -1;
    // A file, not a pipe: the detached batch processes inherit it and may write after the
    // installer has ended.
    std::string m_outputPath;
};

// Runs the installer to its end.
InstallerRun RunInstaller(const InstallerLaunch& launch, int timeoutMs = 60000);

// The titles of the process's top-level windows mapped on the display.
std::vector<std::string> VisibleWindowTitles(int pid);

// True when the process has a top-level window with this title (any title when empty) mapped on
// the display.
bool HasVisibleWindow(int pid, const std::string& title = {});

// Clicks the first mouse button at (x, y) in the process's window with this title, as a person
// would; false when there is no such window.
bool ClickInWindow(int pid, const std::string& title, int x, int y);

// The colours (0xRRGGBB) of the pixels of a rectangle of the process's window with this title,
// row by row; empty when there is no such window.
std::vector<unsigned long> WindowPixels(int pid, const std::string& title, int x, int y, int width,
                                        int height);

// Asks the process's window with this title to close, as its title bar's close box does; false
// when there is no such window.
bool CloseWindow(int pid, const std::string& title);
