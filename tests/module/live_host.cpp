/*
 * Runs the built plug-in the way a live host does. setUp enters the module, creates the processor
 * and the controller it names, joins them through Proxy objects, hands the processor's state to
 * the controller and activates it; tearDown undoes these steps in reverse. An audio thread calls
 * process() at real-time pace, feeding it a sine or noise input and the edits queued in
 * toProcessor, and collects the processor's output changes in fromProcessor. runFor and runUntil
 * act as the user-interface thread: they pump the host run loop and call hostWork, which forwards
 * those changes and the data-exchange blocks to the controller. One mutex guards the edit lists,
 * the known values and both change queues across these threads.
 */
#include "live_host.h"

#include "meter_block.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// White noise through three one-pole low-passes, about 3 dB less per octave
// over most of the audible band; its RMS level is near 0.28 (-11 dB) and about
// one sample in a thousand goes past 0.9.
class PinkishNoise
{
public:
    // The seed fixes the whole sequence, so a given seed always yields the same noise.
    explicit PinkishNoise(unsigned seed) : random(seed) {}

    float next()
    {
        // Each call draws one white sample and advances all three filter states, so the output
        // depends on every earlier call.
        const float white = uniform(random);
        low = 0.99765f * low + 0.0990460f * white;
        middle = 0.96300f * middle + 0.2965164f * white;
        high = 0.57000f * high + 1.0526913f * white;
        return (low + middle + high + 0.1848f * white) * kScale;
    }

private:
    static constexpr float kScale = 1.f / 6.f;
    std::minstd_rand random;
    std::uniform_real_distribution<float> uniform{-1.f, 1.f};
    float low = 0.f;
    float middle = 0.f;
    float high = 0.f;
};

// The embedder's first XEMBED message, which tells a client window that it is
// embedded; the editor's window waits for it to map itself.
void notifyEmbedded(Display* x, Window embedder, Window client)
{
    // The XEMBED message code for "embedded notify" goes in data.l[1], and the embedder's window
    // id goes in data.l[3].
    constexpr long kEmbeddedNotify = 0;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = XInternAtom(x, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = kEmbeddedNotify;
    event.xclient.data.l[3] = static_cast<long>(embedder);
    event.xclient.data.l[4] = 0; // protocol version
    // With NoEventMask and propagate off, the event goes only to the client window itself.
    XSendEvent(x, client, False, NoEventMask, &event);
}

// The audio time a meter block accounts for, as it lies in a data-exchange
// block or in the SDK's message form of one; 0 for anything else.
double meterBlockSeconds(const void* data, uint32 size)
{
    // A block shorter than MeterBlock, or a null pointer, leaves 0, so blocks of any other kind
    // add no time.
    float seconds = 0.f;
    if (data && size >= sizeof(MeterBlock))
        std::memcpy(&seconds, static_cast<const char*>(data) + offsetof(MeterBlock, elapsedSeconds),
                    sizeof seconds);
    return seconds;
}

// This overload unwraps the message form; a message with another id, or one without a "Data"
// binary attribute, counts as 0 seconds.
double meterBlockSeconds(IMessage* message)
{
    const char* id = message ? message->getMessageID() : nullptr;
    IAttributeList* attributes = message ? message->getAttributes() : nullptr;
    const void* data = nullptr;
    uint32 size = 0;
    if (!id || std::strcmp(id, "DataExchange") != 0 || !attributes ||
        attributes->getBinary("Data", data, size) != kResultTrue)
        return 0.0;
    return meterBlockSeconds(data, size);
}

// The editor's windows may go away between a look-up and an event sent to
// them; such an event is lost, as a user's click on a closing window is.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The first XSync flushes earlier requests so their errors still reach the previous handler. The
// second one makes an error caused by this send arrive while ignoreXError is installed, and only
// then restores the old handler.
void sendToEditor(Display* x, Window editor, long mask, XEvent& event)
{
    XSync(x, False);
    const auto previous = XSetErrorHandler(ignoreXError);
    XSendEvent(x, editor, False, mask, &event);
    XSync(x, False);
    XSetErrorHandler(previous);
}

// The host application's own connection to the X server, open for as long
// as the process runs, as a host's user interface is. Without any client
// left the server would reset and forget every atom, while the UI library
// keeps the atoms it once looked up for the life of the module.
Display* hostDisplay()
{
    // The static is built once, on the first call, and never closed. It is null when no X server
    // can be reached, and openEditor then fails.
    static Display* const x = XOpenDisplay(nullptr);
    return x;
}

float sine440(int64 frame)
{
    // Passing the absolute frame index keeps the phase continuous from one block to the next.
    return static_cast<float>(
        std::sin(2.0 * M_PI * 440.0 * static_cast<double>(frame) / LiveHost::kSampleRate));
}

} // namespace

// The host application handed to the factory and to both components. It
// answers IRunLoop and IDataExchangeHandler only where the options say so.
class LiveHost::Context : public IHostApplication,
                          public Linux::IRunLoop,
                          public IDataExchangeHandler
{
public:
    // The options are copied, so later changes by the caller have no effect on which interfaces
    // this context answers.
    Context(LiveHost& host, LiveHostOptions options) : host(host), options(options) {}
    virtual ~Context() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // An interface switched off in the options answers kNoInterface, just as a host without it
        // would.
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, IHostApplication::iid))
            *obj = static_cast<IHostApplication*>(this);
        else if (options.factoryRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*>(this);
        else if (options.hostQueue && FUnknownPrivate::iidEqual(iid, IDataExchangeHandler::iid))
            *obj = static_cast<IDataExchangeHandler*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    // Owned by the host, which outlives every reference it hands out.
    uint32 PLUGIN_API addRef() override { return ++references; }
    // Reaching zero deletes nothing; the count only tracks the references handed out.
    uint32 PLUGIN_API release() override { return --references; }

    tresult PLUGIN_API getName(String128 name) override { return application.getName(name); }
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override
    {
        // A context call made on the audio thread is counted, so tests can check that the plug-in
        // makes none.
        if (host.onAudioThread())
            ++host.audioThreadMessages;
        return application.createInstance(cid, iid, obj);
    }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                            Linux::FileDescriptor fd) override
    {
        // Run-loop calls made through the factory's context go to the same TestRunLoop that the
        // editor's Frame uses.
        return host.runLoop().registerEventHandler(handler, fd);
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        return host.runLoop().unregisterEventHandler(handler);
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                     Linux::TimerInterval milliseconds) override
    {
        return host.runLoop().registerTimer(handler, milliseconds);
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        return host.runLoop().unregisterTimer(handler);
    }

    // The host's queue: blocks locked and freed on the audio thread, handed
    // to the controller by deliver() on the host's user-interface thread.
    tresult PLUGIN_API openQueue(IAudioProcessor*, uint32 blockSize, uint32 numBlocks, uint32,
                                 DataExchangeUserContextID userContextID,
                                 DataExchangeQueueID* outID) override
    {
        // Only one queue exists at a time: opening it again drops all earlier blocks, both lists
        // and their contents, and always returns the id 1, which the other calls ignore.
        std::lock_guard<std::mutex> lock(queueMutex);
        storage.assign(static_cast<size_t>(blockSize) * numBlocks, 0);
        size = blockSize;
        contextId = userContextID;
        free.clear();
        sent.clear();
        // All block ids start out free; a block of id n covers bytes n*size up to (n+1)*size of
        // storage.
        for (uint32 id = 0; id < numBlocks; ++id)
            free.push_back(id);
        open = true;
        *outID = 1;
        return kResultTrue;
    }
    tresult PLUGIN_API closeQueue(DataExchangeQueueID) override
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        open = false;
        sent.clear();
        return kResultTrue;
    }
    tresult PLUGIN_API lockBlock(DataExchangeQueueID, DataExchangeBlock* block) override
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Once every block is locked or waiting in sent, or once the queue is closed, no block is
        // handed out.
        if (!open || free.empty())
            return kResultFalse;
        const uint32 id = free.back();
        free.pop_back();
        *block = {storage.data() + static_cast<size_t>(id) * size, size, id};
        return kResultTrue;
    }
    tresult PLUGIN_API freeBlock(DataExchangeQueueID, DataExchangeBlockID id,
                                 TBool sendToController) override
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        (sendToController ? sent : free).push_back(id);
        return kResultTrue;
    }

    // Runs on the host's user-interface thread, from hostWork.
    void deliver(IDataExchangeReceiver* receiver)
    {
        std::vector<DataExchangeBlock> blocks;
        std::vector<uint32> ids;
        std::vector<char> copy;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            ids.swap(sent);
            // Copying the whole storage under the lock lets the controller read its blocks after
            // the lock is released, while the audio thread keeps writing to other blocks.
            copy = storage;
        }
        for (uint32 id : ids)
            blocks.push_back({copy.data() + static_cast<size_t>(id) * size, size, id});
        if (receiver && !blocks.empty())
        {
            // Each delivered block adds its audio seconds to secondsDelivered, and only after the
            // receiver has been called.
            receiver->onDataExchangeBlocksReceived(contextId, static_cast<uint32>(blocks.size()),
                                                   blocks.data(), false);
            for (const DataExchangeBlock& block : blocks)
                host.secondsDelivered += meterBlockSeconds(block.data, block.size);
        }
        std::lock_guard<std::mutex> lock(queueMutex);
        // If the queue closed while the blocks were being delivered, their ids are dropped,
        // because the next openQueue rebuilds the free list.
        if (open)
            free.insert(free.end(), ids.begin(), ids.end());
    }

private:
    LiveHost& host;
    LiveHostOptions options;
    HostApplication application;
    std::atomic<uint32> references{1};

    std::mutex queueMutex;
    std::vector<char> storage;
    uint32 size = 0;
    DataExchangeUserContextID contextId = 0;
    std::vector<uint32> free;
    std::vector<uint32> sent;
    bool open = false;
};

// One side of the connection, as hosts that stand between the two
// components connect them: messages pass straight through, on the caller's
// thread.
class LiveHost::Proxy : public U::Implements<U::Directly<IConnectionPoint>>
{
public:
    // source is the component this proxy stands for; destination is the other side's real
    // connection point.
    Proxy(LiveHost& host, IConnectionPoint* source) : host(host), source(source) {}

    // Connecting also makes the component connect to this proxy, so whatever it sends arrives here
    // and is forwarded.
    tresult PLUGIN_API connect(IConnectionPoint* other) override
    {
        destination = other;
        return source->connect(this);
    }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override
    {
        // The argument is ignored; the wrapped component is always disconnected from this proxy
        // before the destination is dropped.
        const tresult result = source->disconnect(this);
        destination = nullptr;
        return result;
    }
    tresult PLUGIN_API notify(IMessage* message) override
    {
        // Messages sent from the audio thread are counted, as in Context::createInstance.
        if (host.onAudioThread())
            ++host.audioThreadMessages;
        // Once disconnected, a message is refused and its meter seconds are not counted.
        if (!destination)
            return kResultFalse;
        const tresult result = destination->notify(message);
        host.secondsDelivered += meterBlockSeconds(message);
        return result;
    }

private:
    LiveHost& host;
    IPtr<IConnectionPoint> source;
    IPtr<IConnectionPoint> destination;
};

// Takes the controller's edits to the processor and remembers them.
class LiveHost::Handler : public U::Implements<U::Directly<IComponentHandler>>
{
public:
    explicit Handler(LiveHost& host) : host(host) {}

    tresult PLUGIN_API beginEdit(ParamID id) override
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        // An id stays open until endEdit, so every performEdit in between also counts as an edit
        // made inside a gesture.
        host.openGestures.insert(id);
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        // Each edit is recorded, becomes the host's known value and is queued for the audio
        // thread, which passes it to process() in its next block.
        host.edits.emplace_back(id, value);
        if (host.openGestures.count(id) != 0)
            host.gesturedEdits.emplace_back(id, value);
        host.known[id] = value;
        host.toProcessor.emplace_back(id, value);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        host.openGestures.erase(id);
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

private:
    LiveHost& host;
};

// The editor's window frame; it offers the host's run loop, as Ardour's does.
class LiveHost::Frame : public IPlugFrame, public Linux::IRunLoop
{
public:
    // Both the editor's frame and the factory's context share this run loop.
    explicit Frame(TestRunLoop& runLoop) : runLoop(runLoop) {}
    virtual ~Frame() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    // Unlike Context, the frame frees itself on its last release; it starts at 1, and owned()
    // takes that first reference.
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        // The frame has no window of its own to resize, so it passes the new size straight back to
        // the view.
        return view && newSize ? view->onSize(newSize) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                            Linux::FileDescriptor fd) override
    {
        return runLoop.registerEventHandler(handler, fd);
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        return runLoop.unregisterEventHandler(handler);
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                     Linux::TimerInterval milliseconds) override
    {
        return runLoop.registerTimer(handler, milliseconds);
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        return runLoop.unregisterTimer(handler);
    }

private:
    TestRunLoop& runLoop;
    std::atomic<uint32> references{1};
};

// The run loop is made before the context and setUp, because the context can hand it to the
// factory while the module starts up.
LiveHost::LiveHost(LiveHostOptions options)
    : hostRunLoop(owned(new TestRunLoop)), noiseInput(options.noiseInput)
{
    context = std::make_unique<Context>(*this, options);
    setUp();
}

LiveHost::~LiveHost()
{
    tearDown();
}

void LiveHost::setUp()
{
    // Each early return leaves a reason in setupError and a partly built host, which tearDown can
    // still undo because every step it takes checks for what was made.
    if (!module.error().empty())
    {
        setupError = module.error();
        return;
    }
    moduleEntered = module.entry();
    // owned() takes over the reference that factory() returns.
    factory = owned(module.factory());
    if (!moduleEntered || !factory)
    {
        setupError = "no module entry or factory";
        return;
    }
    // Ardour 7 hands the factory no run loop; the context may still offer one.
    if (auto factory3 = U::cast<IPluginFactory3>(factory))
        factory3->setHostContext(static_cast<IHostApplication*>(context.get()));

    PClassInfo info{};
    void* object = nullptr;
    // The first class whose category is an audio effect and that the factory creates as an
    // IComponent becomes the processor; object stays null when no class fits.
    for (int32 index = 0; index < factory->countClasses(); ++index)
    {
        if (factory->getClassInfo(index, &info) == kResultOk &&
            std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
            factory->createInstance(info.cid, IComponent::iid, &object) == kResultOk)
            break;
    }
    processorComponent = owned(static_cast<IComponent*>(object));
    if (!processorComponent)
    {
        setupError = "no processor";
        return;
    }
    TUID controllerId;
    object = nullptr;
    // The controller is the class that the processor names; if the processor names none, or the
    // factory cannot make it, setup fails.
    if (processorComponent->getControllerClassId(controllerId) == kResultOk)
        factory->createInstance(controllerId, IEditController::iid, &object);
    controller = owned(static_cast<IEditController*>(object));
    processor = U::cast<IAudioProcessor>(processorComponent);
    if (!controller || !processor)
    {
        setupError = "no controller";
        return;
    }

    // Both components and the factory get the same context object.
    FUnknown* hostContext = static_cast<IHostApplication*>(context.get());
    if (processorComponent->initialize(hostContext) != kResultOk ||
        controller->initialize(hostContext) != kResultOk)
    {
        setupError = "initialize failed";
        return;
    }
    handler = owned(new Handler(*this));
    controller->setComponentHandler(handler);

    auto processorPoint = U::cast<IConnectionPoint>(processorComponent);
    auto controllerPoint = U::cast<IConnectionPoint>(controller);
    // Each proxy wraps one side: processorSide->connect(controllerPoint) makes the processor send
    // to processorSide, which forwards to the controller, and controllerSide does the same in the
    // other direction.
    processorSide = owned(new Proxy(*this, processorPoint));
    controllerSide = owned(new Proxy(*this, controllerPoint));
    processorSide->connect(controllerPoint);
    controllerSide->connect(processorPoint);

    MemoryStream state;
    // The controller is synced with the processor's current state; the stream is read again from
    // its start.
    processorComponent->getState(&state);
    state.seek(0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState(&state);

    SpeakerArrangement stereo = SpeakerArr::kStereo;
    // The results of these three calls are not checked; only the earlier steps can fail setup.
    processor->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup{kRealtime, kSample32, kBlockSamples, kSampleRate};
    processor->setupProcessing(setup);
    processorComponent->setActive(true);
    active = true;
}

void LiveHost::tearDown()
{
    // The editor closes while the controller still lives, and the audio thread is stopped before
    // the processor is deactivated, so process() never runs on an inactive processor.
    closeEditor();
    stopAudio();
    if (active)
        processorComponent->setActive(false);
    // processorSide and controllerSide are made together, so one check covers both.
    if (processorSide)
    {
        processorSide->disconnect(nullptr);
        controllerSide->disconnect(nullptr);
    }
    if (controller)
    {
        // The handler is taken away before terminate, so a late edit cannot reach a host that is
        // shutting down.
        controller->setComponentHandler(nullptr);
        controller->terminate();
    }
    if (processorComponent)
        processorComponent->terminate();
    // Every object from the module is released before module.exit, which may unload its code; the
    // factory's context is cleared first for the same reason.
    controller = nullptr;
    processor = nullptr;
    processorComponent = nullptr;
    if (auto factory3 = U::cast<IPluginFactory3>(factory))
        factory3->setHostContext(nullptr);
    factory = nullptr;
    if (moduleEntered)
        module.exit();
    moduleEntered = false;
}

bool LiveHost::onAudioThread() const
{
    // audioThreadId keeps the last thread's id after stopAudio, so the running flag is what keeps
    // a later thread with a reused id from counting.
    return audioRunning.load() && std::this_thread::get_id() == audioThreadId.load();
}

void LiveHost::startAudio()
{
    // It does nothing if the thread is already running or setup found no processor.
    if (audioRunning.load() || !processor)
        return;
    processor->setProcessing(true);
    audioRunning.store(true);
    audioThread = std::thread([this] { audioLoop(); });
}

void LiveHost::stopAudio()
{
    if (!audioRunning.load())
        return;
    // The loop checks the flag once per block, so join waits at most for one block and its sleep;
    // setProcessing(false) follows only after the thread has ended.
    audioRunning.store(false);
    audioThread.join();
    processor->setProcessing(false);
}

void LiveHost::audioLoop()
{
    // Until this store runs, calls from the new thread are not recognized as audio-thread calls.
    audioThreadId.store(std::this_thread::get_id());
    HostProcessData data;
    data.prepare(*processorComponent, kBlockSamples, kSample32);
    ParameterChanges inputChanges(kBlockSamples);
    ParameterChanges outputChanges(kBlockSamples);
    ProcessContext processContext{};
    processContext.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    processContext.sampleRate = kSampleRate;
    processContext.tempo = 120.0;
    processContext.timeSigNumerator = 4;
    processContext.timeSigDenominator = 4;
    data.processContext = &processContext;
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.numSamples = kBlockSamples;

    const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(kBlockSamples / kSampleRate));
    auto due = std::chrono::steady_clock::now();
    int64 frame = 0;
    std::vector<std::pair<ParamID, double>> changes;
    PinkishNoise noise[2] = {PinkishNoise(1), PinkishNoise(2)}; // left and right apart
    while (audioRunning.load())
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Swapping takes every queued edit at once and leaves an empty vector for the Handler
            // to fill.
            changes.swap(toProcessor);
        }
        inputChanges.clearQueue();
        for (const auto& [id, value] : changes)
        {
            int32 index = 0;
            // Each edit becomes a single point at sample offset 0, so several edits to one id in
            // the same block reach the processor as points of one queue.
            if (IParamValueQueue* queue = inputChanges.addParameterData(id, index))
                queue->addPoint(0, value, index);
        }
        changes.clear();
        outputChanges.clearQueue();

        const float level = inputLevel.load();
        for (int32 channel = 0; channel < data.inputs[0].numChannels; ++channel)
            for (int32 i = 0; i < kBlockSamples; ++i)
                data.inputs[0].channelBuffers32[channel][i] =
                    level * (noiseInput ? noise[channel % 2].next() : sine440(frame + i));
        frame += kBlockSamples;
        // projectTimeSamples counts the frames up to the end of this block, because frame was
        // advanced first.
        processContext.projectTimeSamples = frame;
        processor->process(data);

        {
            std::lock_guard<std::mutex> lock(mutex);
            // Only the last point of each output queue is kept, the value the parameter holds at
            // the end of the block.
            for (int32 index = 0; index < outputChanges.getParameterCount(); ++index)
            {
                IParamValueQueue* queue = outputChanges.getParameterData(index);
                int32 offset;
                ParamValue value;
                if (queue && queue->getPointCount() > 0 &&
                    queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultTrue)
                    fromProcessor.emplace_back(queue->getParameterId(), value);
            }
        }
        ++blocksProcessed;

        // Deadlines build on one another and do not restart from now: at 512 samples and 48000 Hz
        // each block is due about 10.7 ms after the one before it, and a late block makes
        // sleep_until return at once so the loop catches up.
        due += blockTime;
        std::this_thread::sleep_until(due);
    }
    data.unprepare();
}

void LiveHost::hostWork()
{
    // The processor's own changes go to the host's parameters and to the
    // controller, as hosts forward output parameter changes.
    std::vector<std::pair<ParamID, double>> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The controller is called outside the lock, so if it calls back into the Handler, which
        // takes the same mutex, it cannot deadlock.
        reported.swap(fromProcessor);
        for (const auto& [id, value] : reported)
            known[id] = value;
    }
    for (const auto& [id, value] : reported)
        controller->setParamNormalized(id, value);
    // A controller without IDataExchangeReceiver gets a null receiver; the queue then keeps its
    // sent blocks until one comes.
    context->deliver(U::cast<IDataExchangeReceiver>(controller).get());
}

void LiveHost::runFor(std::chrono::milliseconds duration)
{
    // Without a controller, setup failed, so there is nothing to pump.
    if (!controller)
        return;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
        // Each round gives the run loop 5 ms and then does the host's own work, so the total time
        // can run past duration by up to one round.
        hostRunLoop->runFor(std::chrono::milliseconds(5));
        hostWork();
    }
}

bool LiveHost::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    if (!controller)
        return false;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        // The condition is read before the pump, and when it holds, one more round still runs
        // before returning. The deadline is checked only afterwards, so the condition is always
        // evaluated at least once.
        const bool held = condition();
        hostRunLoop->runFor(std::chrono::milliseconds(5));
        hostWork();
        if (held)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
    }
}

bool LiveHost::openEditor()
{
    // Only one editor can be open at a time.
    if (view || !controller)
        return false;
    display = hostDisplay();
    if (!display)
        return false;
    auto* x = static_cast<Display*>(display);
    // The host's window is made and mapped before the view exists. If a later step fails, display
    // stays set, so closeEditor still destroys the window.
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1000, 700, 0, 0, 0);
    XMapWindow(x, window);
    XFlush(x);

    view = owned(controller->createView(ViewType::kEditor));
    if (!view || view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return false;
    frame = owned(new Frame(*hostRunLoop));
    // The frame is set before attached(), so the view can reach the host run loop while it
    // attaches.
    view->setFrame(frame);
    if (view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID) !=
        kResultTrue)
    {
        view->setFrame(nullptr);
        view = nullptr;
        return false;
    }
    ViewRect size;
    // The host window is resized to the view's own size; the window made above only sets the
    // starting size.
    if (view->getSize(&size) == kResultTrue)
        XResizeWindow(x, window, static_cast<unsigned>(size.getWidth()),
                      static_cast<unsigned>(size.getHeight()));
    if (const Window editor = editorWindow())
        notifyEmbedded(x, window, editor);
    XFlush(x);
    return true;
}

void LiveHost::closeEditor(ViewRemoval removal)
{
    if (view)
    {
        // kRemovedFirst calls removed() and then clears the frame, kFrameFirst clears the frame
        // and then calls removed(), and kReleasedAttached does neither, dropping the view while it
        // is still attached. Any other value only clears the frame.
        if (removal == ViewRemoval::kRemovedFirst)
            view->removed();
        if (removal != ViewRemoval::kReleasedAttached)
            view->setFrame(nullptr);
        if (removal == ViewRemoval::kFrameFirst)
            view->removed();
        view = nullptr;
    }
    frame = nullptr;
    if (display)
    {
        auto* x = static_cast<Display*>(display);
        XDestroyWindow(x, window);
        XFlush(x);
        // Only the window is destroyed; the shared connection from hostDisplay stays open.
        display = nullptr;
    }
}

void LiveHost::click(int x, int y)
{
    const Window editor = editorWindow();
    if (editor == 0)
        return;
    auto* xDisplay = static_cast<Display*>(display);
    for (const int type : {ButtonPress, ButtonRelease})
    {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.window = editor;
        event.xbutton.root = DefaultRootWindow(xDisplay);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        // The release carries Button1Mask because the button is still down at the moment it is let
        // go; the press carries no button state.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        sendToEditor(xDisplay, editor, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                     event);
    }
}

void LiveHost::pointTo(int x, int y)
{
    const Window editor = editorWindow();
    if (editor == 0)
        return;
    auto* xDisplay = static_cast<Display*>(display);
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.window = editor;
    event.xmotion.root = DefaultRootWindow(xDisplay);
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.same_screen = True;
    sendToEditor(xDisplay, editor, PointerMotionMask, event);
}

unsigned long LiveHost::editorWindow()
{
    if (!view || !display)
        return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(static_cast<Display*>(display), window, &root, &parent, &children, &count))
        return 0;
    // The first child of the host window is taken as the editor; 0 means no view, no display, a
    // failed query or no child.
    const unsigned long editor = count > 0 ? children[0] : 0;
    if (children)
        XFree(children);
    return editor;
}

bool LiveHost::editorDrawn()
{
    const Window editor = editorWindow();
    auto* x = static_cast<Display*>(display);
    XWindowAttributes attributes;
    // An unmapped window has no image to read.
    if (editor == 0 || !XGetWindowAttributes(x, editor, &attributes) ||
        attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(x, editor, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    // Any pixel that differs from the top-left one counts as drawn, so a window filled with one
    // color is not drawn.
    const unsigned long first = XGetPixel(image, 0, 0);
    bool drawn = false;
    for (int row = 0; row < image->height && !drawn; ++row)
        for (int column = 0; column < image->width && !drawn; ++column)
            drawn = XGetPixel(image, column, row) != first;
    XDestroyImage(image);
    return drawn;
}

void LiveHost::hostChange(ParamID id, double value)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        toProcessor.emplace_back(id, value);
        // The lock is released before the controller is told, for the same reason as in hostWork.
        known[id] = value;
    }
    controller->setParamNormalized(id, value);
}

double LiveHost::controllerValue(ParamID id)
{
    // -1 lies outside the normalized range from 0 to 1, which marks a host without a controller.
    return controller ? controller->getParamNormalized(id) : -1.0;
}

bool LiveHost::hostKnows(ParamID id, double& value)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(id);
    if (it == known.end())
        return false;
    value = it->second;
    return true;
}

std::vector<std::pair<ParamID, double>> LiveHost::performedEdits()
{
    std::lock_guard<std::mutex> lock(mutex);
    return edits;
}

std::vector<std::pair<ParamID, double>> LiveHost::editsInGestures()
{
    std::lock_guard<std::mutex> lock(mutex);
    return gesturedEdits;
}

std::vector<float> LiveHost::processorState()
{
    MemoryStream stream;
    std::vector<float> values;
    if (!processorComponent || processorComponent->getState(&stream) != kResultOk)
        return values;
    // The state is read as packed floats; leftover bytes are dropped by the division, so 10 bytes
    // yield 2 values.
    values.resize(static_cast<size_t>(stream.getSize()) / sizeof(float));
    std::memcpy(values.data(), stream.getData(), values.size() * sizeof(float));
    return values;
}
