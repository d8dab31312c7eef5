/*
 * Starts the installer as a child process and lets tests watch and drive its windows on the X
 * display. The constructor builds argv and envp before forking, so the child only redirects its
 * output to a temporary file, optionally enters a private mount namespace with overlays on
 * /usr/lib and /var/lib, optionally becomes "nobody", and then execs. Wait polls the child, notes
 * whether it ever showed a window, kills it at the deadline and returns the file's text. Each
 * window helper opens its own display connection, finds the process's viewable top-level windows
 * through _NET_WM_PID and acts on the first one with a matching title.
 */
#include "installer_process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
// Used as both the user id and the group id when rights are dropped.
const uid_t kNobody = 65534;

// Copies this process's environment minus any name that is overridden, then appends the overrides,
// so an overridden PATH appears once, with its new value; an entry without '=' is compared as a
// whole.
std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        if (overrides.count(text.substr(0, text.find('='))) == 0)
            environment.push_back(text);
    }
    for (const auto& [name, value] : overrides)
        environment.push_back(name + "=" + value);
    return environment;
}

// The index order matters: EnterSandbox pairs the options from PrepareSandbox with these folders
// by index.
const char* const kSandboxedFolders[] = {"/usr/lib", "/var/lib"};

// The overlay options for each sandboxed folder, its upper and work folders made.
std::vector<std::string> PrepareSandbox(const std::string& sandbox)
{
    std::vector<std::string> options;
    for (const std::string folder : kSandboxedFolders)
    {
        // With sandbox /s this gives upper /s/usr/lib and work /s/.overlay-work/usr/lib, keeping
        // the work folder outside the upper tree.
        const std::string upper = sandbox + folder;
        const std::string work = sandbox + "/.overlay-work" + folder;
        fs::create_directories(upper);
        fs::create_directories(work);
        options.push_back("lowerdir=" + folder + ",upperdir=" + upper + ",workdir=" + work);
    }
    return options;
}

bool EnterSandbox(const std::vector<std::string>& options)
{
    // A new mount namespace, with all mounts made private, keeps the overlays from propagating
    // back to the parent's namespace.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    for (size_t i = 0; i < options.size(); ++i)
    {
        if (mount("overlay", kSandboxedFolders[i], "overlay", 0, options[i].c_str()) != 0)
            return false;
    }
    return true;
}

// The pointers point into the strings, so texts must outlive them and must not change size; the
// final null ends the list for execve.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

InstallerProcess::InstallerProcess(const InstallerLaunch& launch)
{
    std::vector<std::string> argvTexts = {launch.program};
    argvTexts.insert(argvTexts.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> envTexts = Environment(launch.environment);
    std::vector<char*> argv = Pointers(argvTexts);
    std::vector<char*> envp = Pointers(envTexts);
    // Rights are dropped only when running as root; otherwise the program runs as the current
    // user.
    const bool dropRights = launch.asUnprivilegedUser && geteuid() == 0;
    const std::vector<std::string> sandbox =
        launch.sandbox.empty() ? std::vector<std::string>{} : PrepareSandbox(launch.sandbox);

    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/output-XXXXXX";
    // On failure m_pid stays -1, and Wait then returns a default run with exit status -1.
    const int output = mkstemp(pattern.data());
    if (output < 0)
        return;
    m_outputPath = pattern;
    m_pid = fork();
    if (m_pid == 0)
    {
        // Only calls that are safe between fork and exec.
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        // Exit codes 125, 126 and 127 tell apart a sandbox failure, a failure to change ids and a
        // failed exec.
        if (!launch.sandbox.empty() && !EnterSandbox(sandbox))
            _exit(125);
        if (dropRights)
        {
            // The output file is handed to nobody and the groups and gid are changed while still
            // root, because after setuid those calls would fail.
            if (fchown(output, kNobody, kNobody) != 0 || setgroups(0, nullptr) != 0 ||
                setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent reads the output later by its path, so its descriptor is not needed.
    close(output);
}

InstallerProcess::~InstallerProcess()
{
    // Wait(0) is already past its deadline, so a child that still runs is killed and reaped.
    if (m_pid > 0)
        Wait(0);
    if (!m_outputPath.empty())
        unlink(m_outputPath.c_str());
}

InstallerRun InstallerProcess::Wait(int timeoutMs)
{
    InstallerRun run;
    if (m_pid <= 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    bool killed = false;
    // Polls every 20 ms without blocking, so it can look for windows and check the deadline.
    while (waitpid(m_pid, &status, WNOHANG) != m_pid)
    {
        // Once a window has been seen, this stays true.
        run.showedWindow = run.showedWindow || HasVisibleWindow(m_pid);
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(m_pid, SIGKILL);
            // A blocking wait after SIGKILL reaps the child.
            waitpid(m_pid, &status, 0);
            killed = true;
            break;
        }
        usleep(20000);
    }
    m_pid = -1;
    if (!killed)
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The output is read even after a kill, so the test can see how far the program got.
    std::ifstream file(m_outputPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    run.output = text.str();
    return run;
}

InstallerRun RunInstaller(const InstallerLaunch& launch, int timeoutMs)
{
    InstallerProcess process(launch);
    return process.Wait(timeoutMs);
}

namespace
{
// The process's top-level windows mapped on the display, with their titles.
std::vector<std::pair<Window, std::string>> VisibleWindows(Display* display, int pid)
{
    std::vector<std::pair<Window, std::string>> windows;
    // With only_if_exists set, the result is None when no client has set this property, and then
    // no window can match.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pidAtom == None ||
        !XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i)
    {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        bool ours = false;
        // One 32-bit item is read, which Xlib returns in an unsigned long.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1)
            ours = static_cast<int>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data != nullptr)
            XFree(data);
        XWindowAttributes attributes;
        // Only windows that are actually viewable count, not merely created or unmapped ones.
        if (ours && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
        {
            char* name = nullptr;
            XFetchName(display, children[i], &name);
            windows.emplace_back(children[i], name != nullptr ? name : "");
            if (name != nullptr)
                XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return windows;
}

// Runs the action on the process's window with this title; false when there is none.
bool WithWindow(int pid, const std::string& title,
                const std::function<void(Display*, Window)>& action)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    bool found = false;
    for (const auto& [window, name] : VisibleWindows(display, pid))
    {
        // Only the first window with this title is acted on.
        if (name == title && !found)
        {
            action(display, window);
            found = true;
        }
    }
    // The fake events and the client message are sent before the connection closes.
    XFlush(display);
    XCloseDisplay(display);
    return found;
}
} // namespace

std::vector<std::string> VisibleWindowTitles(int pid)
{
    std::vector<std::string> titles;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return titles;
    for (const auto& window : VisibleWindows(display, pid))
        titles.push_back(window.second);
    XCloseDisplay(display);
    return titles;
}

bool HasVisibleWindow(int pid, const std::string& title)
{
    for (const std::string& name : VisibleWindowTitles(pid))
    {
        // An empty title matches any window.
        if (title.empty() || name == title)
            return true;
    }
    return false;
}

bool ClickInWindow(int pid, const std::string& title, int x, int y)
{
    return WithWindow(pid, title,
                      [x, y](Display* display, Window window)
                      {
                          int rootX = 0, rootY = 0;
                          Window child;
                          // XTest moves the pointer in root coordinates, so the point is
                          // translated from window coordinates.
                          XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y,
                                                &rootX, &rootY, &child);
                          // Screen -1 means the pointer's current screen.
                          XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
                          // A press and then a release of button 1 make one click.
                          XTestFakeButtonEvent(display, 1, True, CurrentTime);
                          XTestFakeButtonEvent(display, 1, False, CurrentTime);
                      });
}

std::vector<unsigned long> WindowPixels(int pid, const std::string& title, int x, int y, int width,
                                        int height)
{
    std::vector<unsigned long> pixels;
    WithWindow(pid, title,
               [&](Display* display, Window window)
               {
                   XImage* image =
                       XGetImage(display, window, x, y, static_cast<unsigned int>(width),
                                 static_cast<unsigned int>(height), AllPlanes, ZPixmap);
                   if (image == nullptr)
                       return;
                   for (int row = 0; row < height; ++row)
                   {
                       for (int column = 0; column < width; ++column)
                           pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
                   }
                   XDestroyImage(image);
               });
    return pixels;
}

bool CloseWindow(int pid, const std::string& title)
{
    return WithWindow(pid, title,
                      [](Display* display, Window window)
                      {
                          // The same WM_PROTOCOLS / WM_DELETE_WINDOW message a window manager
                          // sends when the close box is pressed.
                          XEvent event{};
                          event.xclient.type = ClientMessage;
                          event.xclient.window = window;
                          event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                          event.xclient.format = 32;
                          event.xclient.data.l[0] =
                              static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                          event.xclient.data.l[1] = CurrentTime;
                          XSendEvent(display, window, False, NoEventMask, &event);
                      });
}
