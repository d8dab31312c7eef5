/*
 * Loads the plug-in library from a bundle with dlopen and looks up its three exported entry
 * points, recording a readable error instead of failing. BundleCopy copies the built bundle into a
 * fresh temporary folder and deletes that folder when it is destroyed.
 */
#include "loaded_module.h"

#include <dlfcn.h>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path builtBundle()
{
    return MORLUNE_BUNDLE;
}

fs::path moduleFile(const fs::path& bundle)
{
    return bundle / "Contents" / "x86_64-linux" / "Morlune_2.so";
}

LoadedModule::LoadedModule(const fs::path& bundle)
{
    // Kept in memory after dlclose, with the libraries it brings along: once
    // they are unmapped the leak checker would count their caches as leaks.
    handle = dlopen(moduleFile(bundle).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // On failure every function pointer stays null, so callers must check error() before calling
    // entry(), exit() or factory().
    if (!handle)
    {
        loadError = dlerror();
        return;
    }
    moduleEntry = reinterpret_cast<decltype(moduleEntry)>(dlsym(handle, "ModuleEntry"));
    moduleExit = reinterpret_cast<decltype(moduleExit)>(dlsym(handle, "ModuleExit"));
    getPluginFactory =
        reinterpret_cast<decltype(getPluginFactory)>(dlsym(handle, "GetPluginFactory"));
    // One missing symbol sets the error, even though the other two pointers may still be set.
    if (!moduleEntry || !moduleExit || !getPluginFactory)
        loadError = "missing entry point in " + moduleFile(bundle).string();
}

LoadedModule::~LoadedModule()
{
    if (handle)
        dlclose(handle);
}

BundleCopy::BundleCopy(const std::string& folderName)
{
    static int copies = 0;
    root = fs::temp_directory_path() /
           ("morlune_module_" + std::to_string(::getpid()) + "_" + std::to_string(++copies));
    bundlePath = root / folderName / "Morlune_2.vst3";
    fs::create_directories(bundlePath);
    fs::copy(builtBundle(), bundlePath, fs::copy_options::recursive);
}

BundleCopy::~BundleCopy()
{
    // Removes everything from root down, including the folderName level above the bundle.
    fs::remove_all(root);
}
