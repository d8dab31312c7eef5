/*
 * Maps registry keys and values onto folders and files below a registry folder. KeyFolder turns
 * each backslash-separated part of a key into one folder level, ValueFolder adds the check on the
 * value's name, and the three public calls build their paths through them before touching the
 * disk. Every part is checked first, so no part can step outside the registry folder or reach into
 * another level. No state is kept between calls; each failure is reported through error.
 */
#include "file_registry.h"

#include "folder_creation.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// A key's or value's name as one file name: not empty, not "." or "..", no '/'.
bool IsPlainName(const std::string& name)
{
    // The '\0' check keeps a name from being cut short where the path is handed on as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Builds the key's folder part by part, and leaves folder partly built when a part is refused. For
// "HKEY_LOCAL_MACHINE\SOFTWARE\Vendor" the first backslash is at 18, giving "HKEY_LOCAL_MACHINE";
// begin becomes 19, and the last part runs to the end of the key.
bool KeyFolder(const std::string& registryFolder, const std::string& key, fs::path& folder,
               std::string& error)
{
    if (registryFolder.empty())
    {
        error = "no registry folder";
        return false;
    }
    folder = registryFolder;
    size_t begin = 0;
    while (true)
    {
        const size_t end = key.find('\\', begin);
        const std::string part = key.substr(begin, end == std::string::npos ? end : end - begin);
        // An empty key, a doubled backslash, or one at either end gives an empty part, which is
        // refused.
        if (!IsPlainName(part))
        {
            error = "invalid key \"" + key + "\"";
            return false;
        }
        folder /= part;
        if (end == std::string::npos)
            return true;
        begin = end + 1;
    }
}
// The key's folder, once the value's name is one file name too.
bool ValueFolder(const std::string& registryFolder, const std::string& key,
                 const std::string& valueName, fs::path& folder, std::string& error)
{
    if (!KeyFolder(registryFolder, key, folder, error))
        return false;
    if (!IsPlainName(valueName))
    {
        error = "invalid value name \"" + valueName + "\"";
        return false;
    }
    return true;
}
} // namespace

bool SetRegistryString(const std::string& registryFolder, const std::string& key,
                       const std::string& valueName, const std::string& data, std::string& error)
{
    fs::path folder;
    if (!ValueFolder(registryFolder, key, valueName, folder, error))
        return false;
    std::error_code fsError;
    if (!CreateFolders(folder.string(), fsError))
    {
        error = "cannot create key \"" + key + "\": " + fsError.message();
        return false;
    }
    // Opening with "wb" replaces any earlier data of the value.
    const fs::path valueFile = folder / valueName;
    std::FILE* file = std::fopen(valueFile.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot write value \"" + valueName + "\" of key \"" + key + "\"";
        return false;
    }
    // The close is checked as well as the write, since buffered data may only fail to reach the
    // file when it is closed.
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        error = "cannot write value \"" + valueName + "\" of key \"" + key + "\"";
        return false;
    }
    return true;
}

bool GetRegistryString(const std::string& registryFolder, const std::string& key,
                       const std::string& valueName, std::string& data, std::string& error)
{
    fs::path folder;
    if (!ValueFolder(registryFolder, key, valueName, folder, error))
        return false;
    std::error_code fsError;
    const fs::path valueFile = folder / valueName;
    // symlink_status does not follow links, so a link in place of the value file counts as no
    // value.
    std::FILE* file = fs::is_regular_file(fs::symlink_status(valueFile, fsError))
                          ? std::fopen(valueFile.c_str(), "rb")
                          : nullptr;
    if (file == nullptr)
    {
        error = "no value \"" + valueName + "\" of key \"" + key + "\"";
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    if (!read)
    {
        error = "cannot read value \"" + valueName + "\" of key \"" + key + "\"";
        return false;
    }
    // data is only changed once the whole file has been read without error.
    data = text;
    return true;
}

bool DeleteRegistryKey(const std::string& registryFolder, const std::string& key,
                       std::string& error)
{
    fs::path folder;
    if (!KeyFolder(registryFolder, key, folder, error))
        return false;
    std::error_code fsError;
    // A missing key, or a file or a link where its folder should be, is reported as no key.
    if (!fs::is_directory(fs::symlink_status(folder, fsError)))
    {
        error = "no key \"" + key + "\"";
        return false;
    }
    fs::remove_all(folder, fsError);
    if (fsError)
    {
        error = "cannot delete key \"" + key + "\": " + fsError.message();
        return false;
    }
    return true;
}
