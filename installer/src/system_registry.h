#pragma once

#include <string>

// The system's registry as the installer reads and cleans it itself: the Windows registry on
// Windows, the file-based registry of the batch interpreter elsewhere. Keys are written out
// whole, such as "HKEY_LOCAL_MACHINE\SOFTWARE\Vendor".

// Reads a string value (REG_SZ); false when the key or the value is missing or not a string.
bool ReadRegistryString(const std::string& key, const std::string& valueName, std::string& data);

// Removes the key with its values, if it is there.
void RemoveRegistryKey(const std::string& key);
