#pragma once

#include <string>

// A registry of keys and string values kept in files, standing in for the Windows registry.
// A key such as "HKEY_LOCAL_MACHINE\SOFTWARE\Vendor" is the folder
// <registry folder>/HKEY_LOCAL_MACHINE/SOFTWARE/Vendor; each of its values is a file in that
// folder, named after the value and holding the value's text (only REG_SZ values exist).
// The calls return false and fill error when they cannot do their work.

bool SetRegistryString(const std::string& registryFolder, const std::string& key,
                       const std::string& valueName, const std::string& data, std::string& error);

bool GetRegistryString(const std::string& registryFolder, const std::string& key,
                       const std::string& valueName, std::string& data, std::string& error);

// Removes the key with its values and subkeys; a key that does not exist is an error.
bool DeleteRegistryKey(const std::string& registryFolder, const std::string& key,
                       std::string& error);
