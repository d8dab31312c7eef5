// A host that ends while an instance of the plug-in is alive: it loads the
// module, creates a processor, activates it in realtime mode, processes some
// blocks and then, without releasing anything, ends as MODE says:
//
//   exit             exit(0)
//   return           a return from main
//   exit-processing  exit(0) while an audio thread goes on processing
//   exit-process     (Windows) ExitProcess(0) while an audio thread processes
//   module-exit      the module's exit, which must leave none of the threads
//                    the instance brought; then the library is unloaded
//
//   exit_with_instances MODULE_FILE MODE
//
// The process ends with status 0 when it ended as the host meant it to; 1
// when the module did not come up or kept a thread after its exit, 2 on a
// wrong call.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

constexpr int32 kBlockSamples = 512;
constexpr int kBlocksBeforeTheEnd = 50;

// The library and its entry pair, as a host of the platform calls them.
struct Library
{
#ifdef _WIN32
    HMODULE handle = nullptr;
    using Entry = bool(PLUGIN_API*)();
    Entry enter = nullptr;
    Entry leave = nullptr;

    bool load(const char* path)
    {
        handle = LoadLibraryA(path);
        if (!handle)
            return false;
        enter = reinterpret_cast<Entry>(GetProcAddress(handle, "InitDll"));
        leave = reinterpret_cast<Entry>(GetProcAddress(handle, "ExitDll"));
        return enter && leave && enter();
    }
    void* symbol(const char* name)
    {
        return reinterpret_cast<void*>(GetProcAddress(handle, name));
    }
    void unload()
    {
        FreeLibrary(handle);
    }
#else
    void* handle = nullptr;
    bool (*enter)(void*) = nullptr;
    bool (*leave)() = nullptr;

    bool load(const char* path)
    {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        enter = reinterpret_cast<decltype(enter)>(dlsym(handle, "ModuleEntry"));
        leave = reinterpret_cast<decltype(leave)>(dlsym(handle, "ModuleExit"));
        return enter && leave && enter(handle);
    }
    void* symbol(const char* name)
    {
        return dlsym(handle, name);
    }
    void unload()
    {
        dlclose(handle);
    }
#endif
};

// The threads of this process.
int threadCount()
{
    int count = 0;
#ifdef _WIN32
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(snapshot);
#else
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* task = readdir(tasks))
            count += task->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
#endif
    return count;
}

// What the host keeps of the instance; it lives until the process ends.
struct Host
{
    Library library;
    HostApplication context;
    IPluginFactory* factory = nullptr;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    HostProcessData data;
    std::atomic<int> blocks{0};

    bool start()
    {
        using GetFactory = IPluginFactory*(PLUGIN_API*)();
        auto getFactory = reinterpret_cast<GetFactory>(library.symbol("GetPluginFactory"));
        factory = getFactory ? getFactory() : nullptr;
        if (!factory || !createProcessor())
            return false;
        SpeakerArrangement stereo = SpeakerArr::kStereo;
        ProcessSetup setup{kRealtime, kSample32, kBlockSamples, 48000.0};
        if (component->initialize(&context) != kResultOk ||
            processor->setBusArrangements(&stereo, 1, &stereo, 1) != kResultTrue ||
            processor->setupProcessing(setup) != kResultOk ||
            component->setActive(true) != kResultOk)
            return false;
        processor->setProcessing(true);
        return data.prepare(*component, kBlockSamples, kSample32);
    }

    bool createProcessor()
    {
        for (int32 index = 0; index < factory->countClasses(); ++index)
        {
            PClassInfo info;
            if (factory->getClassInfo(index, &info) != kResultOk ||
                std::strcmp(info.category, kVstAudioEffectClass) != 0)
                continue;
            if (factory->createInstance(info.cid, IComponent::iid,
                                        reinterpret_cast<void**>(&component)) != kResultOk)
                return false;
            return component->queryInterface(IAudioProcessor::iid,
                                             reinterpret_cast<void**>(&processor)) == kResultOk;
        }
        return false;
    }

    void processBlock()
    {
        for (int32 channel = 0; channel < data.inputs[0].numChannels; ++channel)
            for (int32 i = 0; i < kBlockSamples; ++i)
                data.inputs[0].channelBuffers32[channel][i] = (i % 64 == 0) ? 0.5f : 0.0f;
        processor->process(data);
        ++blocks;
    }

    // An audio thread that processes until the process ends.
    void processOnAudioThread()
    {
        std::thread(
            [this]
            {
                for (;;)
                    processBlock();
            })
            .detach();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (blocks.load() < kBlocksBeforeTheEnd && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
};

Host* host = nullptr;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: exit_with_instances MODULE_FILE MODE\n");
        return 2;
    }
    const std::string mode = argv[2];
    host = new Host;
    if (!host->library.load(argv[1]))
    {
        std::fprintf(stderr, "could not load %s\n", argv[1]);
        return 1;
    }
    const int threadsBefore = threadCount();
    if (!host->start())
    {
        std::fprintf(stderr, "the processor did not come up\n");
        return 1;
    }
    if (threadCount() <= threadsBefore)
    {
        std::fprintf(stderr, "the active instance started no thread\n");
        return 1;
    }

    if (mode == "exit-processing" || mode == "exit-process")
    {
        host->processOnAudioThread();
#ifdef _WIN32
        if (mode == "exit-process")
            ExitProcess(0);
#endif
        if (mode == "exit-processing")
            std::exit(0);
        return 2;
    }
    for (int block = 0; block < kBlocksBeforeTheEnd; ++block)
        host->processBlock();
    if (mode == "exit")
        std::exit(0);
    if (mode == "return")
        return 0;
    if (mode == "module-exit")
    {
        host->library.leave();
        const int threadsLeft = threadCount();
        if (threadsLeft > threadsBefore)
        {
            std::fprintf(stderr, "%d thread(s) of the module still run after its exit\n",
                         threadsLeft - threadsBefore);
            return 1;
        }
        host->library.unload();
        return 0;
    }
    return 2;
}
