/*
 * Creates a folder with its missing parents. On Windows this is done in one call through
 * std::filesystem; elsewhere it goes folder by folder with mkdir and chmod, so each new folder's
 * mode is exactly 0755.
 */
#include "folder_creation.h"

#include <filesystem>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32

bool CreateFolders(const std::string& path, std::error_code& error)
{
    error.clear();
    fs::create_directories(path, error);
    return !error;
}

#else

bool CreateFolders(const std::string& path, std::error_code& error)
{
    error.clear();
    // One folder at a time: mkdir applies the umask, so each new folder is given its mode after.
    fs::path folder;
    // For "/usr/lib/" the parts are "/", "usr", "lib" and an empty last part, which is skipped;
    // "/" already exists and passes as a folder.
    for (const fs::path& part : fs::path(path))
    {
        if (part.empty())
            continue;
        folder /= part;
        if (mkdir(folder.c_str(), 0755) == 0)
        {
            if (chmod(folder.c_str(), 0755) != 0)
            {
                error.assign(errno, std::generic_category());
                return false;
            }
        }
        else if (errno != EEXIST)
        {
            error.assign(errno, std::generic_category());
            return false;
        }
        else if (!fs::is_directory(folder, error))
        {
            // An existing path that is not a folder gives not_a_directory. Folders that already
            // existed keep their own mode.
            if (!error)
                error = std::make_error_code(std::errc::not_a_directory);
            return false;
        }
    }
    return true;
}

#endif
