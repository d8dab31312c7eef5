/*
 * Runs a small set of batch-file commands on a POSIX host. RunBatchFile reads the whole file and
 * hands it to RunBatchText. RunBatchText splits the text into lines and each line into
 * '&'-separated commands, then passes each command to RunCommand with what is left of one overall
 * time limit. RunCommand splits the arguments and sends TAR, REG ADD, REG DELETE and RD to their
 * handlers, refusing any other command. A failed command does not stop later ones, but a timeout
 * ends the run at once.
 */
#include "batch_interpreter.h"

#include "file_registry.h"
#include "install_locations.h"
#include "posix_process.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
std::string Upper(std::string text)
{
    // Going through unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The commands of one line: split at '&' outside double quotes, where the command processor
// splits them (it toggles quoting at every double quote, escaped or not).
std::vector<std::string> SplitCommands(const std::string& line)
{
    // Starts with one empty command, so an empty line yields one empty command, which RunCommand
    // counts as success; "a&&b" yields "a", "" and "b", and the quote characters stay in the
    // commands.
    std::vector<std::string> commands(1);
    bool quoted = false;
    for (const char c : line)
    {
        if (c == '"')
            quoted = !quoted;
        if (c == '&' && !quoted)
            commands.emplace_back();
        else
            commands.back() += c;
    }
    return commands;
}

void Report(const std::string& message, const std::string& command)
{
    std::fprintf(stderr, "batch: %s: %s\n", message.c_str(), command.c_str());
}

bool Fail(const std::string& message, const std::string& command)
{
    Report(message, command);
    return false;
}

RunOutcome AsOutcome(bool succeeded)
{
    return succeeded ? RunOutcome::Succeeded : RunOutcome::Failed;
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

RunOutcome RunTar(const std::vector<std::string>& args, const std::string& command,
                  std::chrono::milliseconds timeLimit)
{
    // Only the form "tar -xf <archive> -C <folder>" is accepted, and both paths must start with
    // '/'.
    if (args.size() != 5 || args[1] != "-xf" || args[3] != "-C")
        return AsOutcome(Fail("unsupported tar command", command));
    if (!IsAbsolutePath(args[2]) || !IsAbsolutePath(args[4]))
        return AsOutcome(Fail("paths must be absolute", command));
    std::string tar;
    // The first of /usr/bin/tar and /bin/tar that exists is used.
    for (const char* candidate : {"/usr/bin/tar", "/bin/tar"})
    {
        if (fs::exists(candidate))
        {
            tar = candidate;
            break;
        }
    }
    if (tar.empty())
        return AsOutcome(Fail("no tar program", command));
    // GNU tar would decode escapes such as \057 in the folder's name: the paths are taken as
    // they are written.
    const RunOutcome outcome =
        RunProgram({tar, "--no-unquote", "-xf", args[2], "-C", args[4]}, timeLimit);
    if (outcome == RunOutcome::Failed)
        Report("tar failed", command);
    if (outcome == RunOutcome::TimedOut)
        Report("tar did not end in time and was stopped", command);
    // TimedOut is passed on unchanged so that RunBatchText can stop the whole run.
    return outcome;
}

bool RunRegAdd(const std::vector<std::string>& args, const std::string& command)
{
    if (args.size() < 3)
        return Fail("no key", command);
    // Each option once, in any order; /t, /v and /d take the argument after them.
    std::map<std::string, std::string> options;
    // For example, "REG ADD key /v Name /t REG_SZ /d Value /f" gives /V=Name, /T=REG_SZ, /D=Value
    // and /F empty. An unknown option, a repeated one, or a value option with nothing after it
    // fails.
    for (size_t i = 3; i < args.size(); ++i)
    {
        const std::string option = Upper(args[i]);
        const bool takesValue = option == "/T" || option == "/V" || option == "/D";
        if ((!takesValue && option != "/F") || (takesValue && i + 1 == args.size()) ||
            options.count(option) != 0)
            return Fail("unsupported REG ADD option \"" + args[i] + "\"", command);
        options[option] = takesValue ? args[++i] : "";
    }
    // Four entries means all four options were given; REG_SZ is matched without regard to case.
    if (options.size() != 4 || Upper(options["/T"]) != "REG_SZ")
        return Fail("REG ADD needs /t REG_SZ, /v, /d and /f", command);
    std::string error;
    if (!SetRegistryString(RegistryFolder(), args[2], options["/V"], options["/D"], error))
        return Fail(error, command);
    return true;
}

bool RunRegDelete(const std::vector<std::string>& args, const std::string& command)
{
    if (args.size() != 4 || Upper(args[3]) != "/F")
        return Fail("REG DELETE needs a key and /f", command);
    std::string error;
    if (!DeleteRegistryKey(RegistryFolder(), args[2], error))
        return Fail(error, command);
    return true;
}

bool RunRd(const std::vector<std::string>& args, const std::string& command)
{
    std::vector<std::string> options;
    // Collects every argument between the command name and the last argument, and sorts them so
    // that /Q /S and /S /Q both match.
    for (size_t i = 1; i + 1 < args.size(); ++i)
        options.push_back(Upper(args[i]));
    std::sort(options.begin(), options.end());
    // Four arguments means exactly the two options and one folder, which is args[3].
    if (args.size() != 4 || options != std::vector<std::string>{"/Q", "/S"})
        return Fail("RD needs /S /Q and one folder", command);
    const std::string& folder = args[3];
    // lexically_normal also catches paths that reduce to the root, such as "/tmp/..".
    if (!IsAbsolutePath(folder) || fs::path(folder).lexically_normal() == "/")
        return Fail("refusing to remove this folder", command);
    std::error_code error;
    // symlink_status does not follow links, so a link, even one to a folder, fails here and is
    // never removed.
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return Fail("no such folder", command);
    fs::remove_all(folder, error);
    if (error)
        return Fail(error.message(), command);
    return true;
}

// The commands other than tar work on files in this process and end by themselves.
RunOutcome RunCommand(const std::string& command, std::chrono::milliseconds timeLimit)
{
    std::string text = command;
    const size_t first = text.find_first_not_of(" \t");
    // A blank command counts as success.
    if (first == std::string::npos)
        return RunOutcome::Succeeded;
    text.erase(0, first);
    // A leading '@' is dropped, so "@tar ..." runs as "tar ...".
    if (text[0] == '@')
        text.erase(0, 1);
    const std::vector<std::string> args = SplitArguments(text);
    if (args.empty())
        return RunOutcome::Succeeded;
    const std::string program = Upper(args[0]);
    if (program == "TAR")
        return RunTar(args, command, timeLimit);
    if (program == "REG" && args.size() > 1 && Upper(args[1]) == "ADD")
        return AsOutcome(RunRegAdd(args, command));
    if (program == "REG" && args.size() > 1 && Upper(args[1]) == "DELETE")
        return AsOutcome(RunRegDelete(args, command));
    if (program == "RD")
        return AsOutcome(RunRd(args, command));
    return AsOutcome(Fail("refused command", command));
}
} // namespace

// 2n backslashes before a double quote give n backslashes and toggle quoting; 2n+1 give n
// backslashes and a literal quote. Backslashes elsewhere stay as they are. So a\\\"b gives a\"b,
// and "" on its own gives an empty argument.
std::vector<std::string> SplitArguments(const std::string& command)
{
    std::vector<std::string> args;
    size_t i = 0;
    while (true)
    {
        while (i < command.size() && IsBlank(command[i]))
            ++i;
        if (i == command.size())
            return args;
        std::string arg;
        bool quoted = false;
        while (i < command.size() && (quoted || !IsBlank(command[i])))
        {
            size_t backslashes = 0;
            while (i < command.size() && command[i] == '\\')
                ++backslashes, ++i;
            if (i < command.size() && command[i] == '"')
            {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                    arg += '"';
                else
                    quoted = !quoted;
                ++i;
            }
            else
            {
                arg.append(backslashes, '\\');
                // At the end of the text, or at a blank outside quotes, nothing more is appended
                // and the argument ends.
                if (i < command.size() && (quoted || !IsBlank(command[i])))
                    arg += command[i++];
            }
        }
        args.push_back(arg);
    }
}

RunOutcome RunBatchText(const std::string& text, std::chrono::milliseconds timeLimit)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole text; each command gets the time that remains, clamped at
    // zero.
    const Clock::time_point deadline = Clock::now() + timeLimit;
    bool allSucceeded = true;
    size_t begin = 0;
    // Using <= runs a last line that has no newline. Text ending in '\n', or empty text, gives a
    // final empty line, which succeeds.
    while (begin <= text.size())
    {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        // Drops the '\r' of CRLF line endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (const std::string& command : SplitCommands(line))
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(deadline - Clock::now(), Clock::duration::zero()));
            const RunOutcome outcome = RunCommand(command, left);
            if (outcome == RunOutcome::TimedOut)
                return outcome;
            // Later commands still run after a failure, but the result is Failed if any command
            // failed.
            allSucceeded = outcome == RunOutcome::Succeeded && allSucceeded;
        }
        begin = end + 1;
    }
    return AsOutcome(allSucceeded);
}

RunOutcome RunBatchFile(const std::string& path, std::chrono::milliseconds timeLimit)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "batch: cannot read %s\n", path.c_str());
        return RunOutcome::Failed;
    }
    std::string text;
    char buffer[4096];
    size_t count;
    // Reads the whole file in binary before running any command.
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    std::fclose(file);
    return RunBatchText(text, timeLimit);
}
