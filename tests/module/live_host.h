#pragma once

// A host that drives the built module live, as a digital audio workstation
// does: the module loaded from its bundle, the processor and the controller
// from its factory and connected through connection proxies, the processor
// running on an audio thread of its own in real time, the controller and its
// editor on the thread that runs the host's run loop.
//
// What the host offers is chosen per use: a run loop in the factory's host
// context, or one only through the plug frame of an open editor, as Ardour 7
// does; a data-exchange queue of its own, or none; and the input it plays.

#include "loaded_module.h"
#include "test_run_loop.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The orders in which hosts take an open editor's view down.
enum class ViewRemoval
{
    kRemovedFirst,    // removed, then setFrame(nullptr), then the last release
    kFrameFirst,      // setFrame(nullptr), then removed, then the last release
    kReleasedAttached // the last release alone, the view still attached
};

struct LiveHostOptions
{
    bool factoryRunLoop = false; // a run loop in the factory's host context
    bool hostQueue = false;      // a data-exchange queue of the host's own
    bool noiseInput = false;     // pink-ish noise instead of a 440 Hz sine
};

class LiveHost
{
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr Steinberg::int32 kBlockSamples = 512;

    explicit LiveHost(LiveHostOptions options);
    ~LiveHost();
    LiveHost(const LiveHost&) = delete;
    LiveHost& operator=(const LiveHost&) = delete;

    // Empty when the module, both components and the activation came up.
    const std::string& error() const { return setupError; }

    // Serves the run loop (and with it the controller and the editor) and
    // the host's own work on this thread for the given time.
    void runFor(std::chrono::milliseconds duration);
    // The same until the condition holds, and once more on what it saw;
    // false when it did not hold within the deadline.
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds deadline = std::chrono::seconds(60));

    // Seconds of audio the audio thread has processed since it started, and
    // those that the meter blocks the controller has received account for
    // (read on the thread that runs the run loop).
    double audioProcessed() const { return blocksProcessed.load() * kBlockSamples / kSampleRate; }
    double audioDelivered() const { return secondsDelivered; }

    void startAudio();
    void stopAudio();
    // The input's level from the next block on: the sine's peak, or about the
    // noise's highest peaks.
    void setInputLevel(float level) { inputLevel.store(level); }

    // Opens the editor in a window of its own, which embeds the editor's
    // window as XEMBED asks; false when it does not open.
    bool openEditor();
    void closeEditor(ViewRemoval removal = ViewRemoval::kRemovedFirst);
    // A press and release of the left mouse button at a point of the editor,
    // or the pointer moved there.
    void click(int x, int y);
    void pointTo(int x, int y);
    // The editor view's own window inside the host's; 0 when none is open.
    unsigned long editorWindow();
    // Whether that window is on the screen with the editor's face drawn in it
    // (more than one colour).
    bool editorDrawn();

    // A change the host makes itself, as automation does: to the processor
    // in the next block and to the controller at once.
    void hostChange(Steinberg::Vst::ParamID id, double value);

    double controllerValue(Steinberg::Vst::ParamID id);
    // What the host last heard of a parameter: a performEdit from the
    // controller or an output parameter change from the processor.
    bool hostKnows(Steinberg::Vst::ParamID id, double& value);
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> performedEdits();
    // Those that came between a beginEdit and an endEdit of their id.
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> editsInGestures();
    std::vector<float> processorState();

    // Calls the module made on the audio thread that a host must not get
    // there: messages allocated or sent.
    int messagesOnAudioThread() const { return audioThreadMessages.load(); }

    Steinberg::Vst::IComponent& component() { return *processorComponent; }
    TestRunLoop& runLoop() { return *hostRunLoop; }

    class Context;
    class Queue;
    class Proxy;
    class Handler;
    class Frame;

private:
    void setUp();
    void tearDown();
    void audioLoop();
    void hostWork();
    bool onAudioThread() const;

    std::string setupError;
    LoadedModule module{builtBundle()};
    bool moduleEntered = false;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<TestRunLoop> hostRunLoop;
    std::unique_ptr<Context> context;
    Steinberg::IPtr<Steinberg::Vst::IComponent> processorComponent;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Proxy> processorSide;  // the processor's connection to the controller
    Steinberg::IPtr<Proxy> controllerSide; // and the other way
    Steinberg::IPtr<Handler> handler;
    bool active = false;

    std::thread audioThread;
    std::atomic<std::thread::id> audioThreadId{};
    std::atomic<bool> audioRunning{false};
    std::atomic<float> inputLevel{0.5f};
    const bool noiseInput;
    std::atomic<int> audioThreadMessages{0};
    std::atomic<Steinberg::int64> blocksProcessed{0};
    double secondsDelivered = 0.0;

    std::mutex mutex; // the host's own data between its two threads
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> toProcessor;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> fromProcessor;
    std::map<Steinberg::Vst::ParamID, double> known;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> edits;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> gesturedEdits;
    std::set<Steinberg::Vst::ParamID> openGestures;

    Steinberg::IPtr<Steinberg::IPlugView> view;
    Steinberg::IPtr<Frame> frame;
    void* display = nullptr;
    unsigned long window = 0;
};
