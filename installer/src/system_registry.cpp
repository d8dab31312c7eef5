/*
 * Reads string values and removes keys of the system registry. On Windows, each full key name must
 * begin with the HKEY_LOCAL_MACHINE prefix; the prefix is stripped, and the rest goes to the ANSI
 * registry calls under that root. Elsewhere, both calls forward to the file-based registry in
 * RegistryFolder(), and its error text is dropped.
 */
#include "system_registry.h"

#ifdef _WIN32

#include <windows.h>

namespace
{
// Only keys below HKEY_LOCAL_MACHINE are used.
bool SubkeyOfLocalMachine(const std::string& key, std::string& subkey)
{
    const std::string root = "HKEY_LOCAL_MACHINE\\";
    // The comparison is case-sensitive: "HKEY_LOCAL_MACHINE\SOFTWARE\Vendor" gives
    // "SOFTWARE\Vendor", while any other root or spelling gives false.
    if (key.compare(0, root.size(), root) != 0)
        return false;
    subkey = key.substr(root.size());
    return true;
}
} // namespace

bool ReadRegistryString(const std::string& key, const std::string& valueName, std::string& data)
{
    std::string subkey;
    HKEY handle = nullptr;
    if (!SubkeyOfLocalMachine(key, subkey) ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_QUERY_VALUE, &handle) !=
            ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // This first query passes no buffer, so it asks only for the value's type and byte size.
    bool read = RegQueryValueExA(handle, valueName.c_str(), nullptr, &type, nullptr, &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ;
    std::string buffer(size, '\0');
    if (read && size > 0)
        read = RegQueryValueExA(handle, valueName.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(&buffer[0]), &size) == ERROR_SUCCESS &&
               type == REG_SZ;
    RegCloseKey(handle);
    if (!read)
        return false;
    // The stored size counts the terminating zero, when there is one.
    buffer.resize(size);
    // Strips every trailing zero: size 6 for "abcde" plus its terminator leaves "abcde".
    while (!buffer.empty() && buffer.back() == '\0')
        buffer.pop_back();
    data = buffer;
    return true;
}

void RemoveRegistryKey(const std::string& key)
{
    std::string subkey;
    if (SubkeyOfLocalMachine(key, subkey))
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, subkey.c_str());
}

#else

#include "file_registry.h"
#include "install_locations.h"

bool ReadRegistryString(const std::string& key, const std::string& valueName, std::string& data)
{
    std::string error;
    // Only success or failure reaches the caller; the error text is discarded.
    return GetRegistryString(RegistryFolder(), key, valueName, data, error);
}

void RemoveRegistryKey(const std::string& key)
{
    std::string error;
    DeleteRegistryKey(RegistryFolder(), key, error);
}

#endif
