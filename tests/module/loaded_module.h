#pragma once

// The built plug-in module, loaded from a bundle the way a host loads it: the
// library by its path inside the bundle, then its exported entry points.

#include "pluginterfaces/base/ipluginbase.h"

#include <filesystem>
#include <string>

// The bundle that the build produced.
std::filesystem::path builtBundle();

// The module file inside a bundle.
std::filesystem::path moduleFile(const std::filesystem::path& bundle);

class LoadedModule
{
public:
    explicit LoadedModule(const std::filesystem::path& bundle);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Empty when the library and its three entry points were found.
    const std::string& error() const { return loadError; }

    bool entry() { return moduleEntry(handle); }
    bool exit() { return moduleExit(); }
    Steinberg::IPluginFactory* factory() { return getPluginFactory(); }

private:
    void* handle = nullptr;
    std::string loadError;
    bool (*moduleEntry)(void*) = nullptr;
    bool (*moduleExit)() = nullptr;
    Steinberg::IPluginFactory*(PLUGIN_API* getPluginFactory)() = nullptr;
};

// A copy of the built bundle in a fresh temporary folder, removed at the end.
class BundleCopy
{
public:
    explicit BundleCopy(const std::string& folderName);
    ~BundleCopy();
    BundleCopy(const BundleCopy&) = delete;
    BundleCopy& operator=(const BundleCopy&) = delete;

    const std::filesystem::path& bundle() const { return bundlePath; }
    std::filesystem::path resources() const { return bundlePath / "Contents" / "Resources"; }

private:
    std::filesystem::path root;
    std::filesystem::path bundlePath;
};
