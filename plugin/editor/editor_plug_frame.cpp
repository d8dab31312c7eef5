#include "editor_plug_frame.h"

#include "pluginterfaces/base/funknownimpl.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace MyCompanyName
{

using namespace Steinberg;

namespace
{

// One handler registered with one of the host's run loops: a timer, with
// the handler that stands for it there, or an event handler with its file
// descriptor.
struct Registration
{
    IPtr<Linux::IRunLoop> runLoop;
    IPtr<Linux::ITimerHandler> timer;
    IPtr<Linux::ITimerHandler> registeredTimer;
    IPtr<Linux::IEventHandler> eventHandler;
    Linux::FileDescriptor fd = -1;
};

// A timer of the library's, followed by the library's event handlers: a
// tick that waits for a reply from the X server reads the events that came
// before the reply into the library's queue, where a readable descriptor
// would never call for them.
class TimerThenEvents : public U::Implements<U::Directly<Linux::ITimerHandler>>
{
public:
    explicit TimerThenEvents(Linux::ITimerHandler* timer) : timer(timer) {}

    void PLUGIN_API onTimer() override
    {
        timer->onTimer();
        EditorPlugFrame::handleQueuedEvents();
    }

private:
    IPtr<Linux::ITimerHandler> timer;
};

// The module's editors share the library's run loop adapter, and so this,
// on the user-interface thread.
struct Registry
{
    std::vector<Registration> registrations;
    int openEditors = 0;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// Takes the registrations the predicate picks out of the host's run loops.
template <typename Predicate> bool unregister(Predicate picked)
{
    auto& registrations = registry().registrations;
    const auto end = std::stable_partition(registrations.begin(), registrations.end(),
                                           [&](const Registration& r) { return !picked(r); });
    // Out of the list first: the host may call back while it unregisters.
    std::vector<Registration> gone(std::make_move_iterator(end),
                                   std::make_move_iterator(registrations.end()));
    registrations.erase(end, registrations.end());
    for (const Registration& r : gone)
    {
        if (r.timer)
            r.runLoop->unregisterTimer(r.registeredTimer);
        else
            r.runLoop->unregisterEventHandler(r.eventHandler);
    }
    return !gone.empty();
}

} // namespace

EditorPlugFrame::EditorPlugFrame(IPlugFrame* hostFrame)
    : hostFrame(hostFrame), hostRunLoop(U::cast<Linux::IRunLoop>(hostFrame))
{
}

EditorPlugFrame::~EditorPlugFrame() = default;

void EditorPlugFrame::editorOpening()
{
    ++registry().openEditors;
}

void EditorPlugFrame::editorClosed()
{
    int& openEditors = registry().openEditors;
    if (openEditors > 0 && --openEditors > 0)
        return;
    unregister([](const Registration&) { return true; });
}

void EditorPlugFrame::handleQueuedEvents()
{
    // A copy: a handler may register or unregister while it runs.
    std::vector<Registration> handlers;
    for (const Registration& r : registry().registrations)
        if (r.eventHandler)
            handlers.push_back(r);
    for (const Registration& r : handlers)
        r.eventHandler->onFDIsSet(r.fd);
}

tresult PLUGIN_API EditorPlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
        *obj = static_cast<IPlugFrame*>(this);
    else if (hostRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        *obj = static_cast<Linux::IRunLoop*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API EditorPlugFrame::addRef()
{
    return ++references;
}

uint32 PLUGIN_API EditorPlugFrame::release()
{
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API EditorPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    return hostFrame ? hostFrame->resizeView(view, newSize) : kResultFalse;
}

tresult PLUGIN_API EditorPlugFrame::registerEventHandler(Linux::IEventHandler* handler,
                                                         Linux::FileDescriptor fd)
{
    if (!handler || !hostRunLoop || registry().openEditors == 0)
        return kResultFalse;
    const tresult result = hostRunLoop->registerEventHandler(handler, fd);
    if (result == kResultTrue)
        registry().registrations.push_back({hostRunLoop, nullptr, nullptr, handler, fd});
    return result;
}

tresult PLUGIN_API EditorPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    return handler && unregister([&](const Registration& r) { return r.eventHandler == handler; })
               ? kResultTrue
               : kResultFalse;
}

tresult PLUGIN_API EditorPlugFrame::registerTimer(Linux::ITimerHandler* handler,
                                                  Linux::TimerInterval milliseconds)
{
    if (!handler || !hostRunLoop || registry().openEditors == 0)
        return kResultFalse;
    const auto registered = owned(new TimerThenEvents(handler));
    const tresult result = hostRunLoop->registerTimer(registered, milliseconds);
    if (result == kResultTrue)
        registry().registrations.push_back({hostRunLoop, handler, registered, nullptr});
    return result;
}

tresult PLUGIN_API EditorPlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    return handler && unregister([&](const Registration& r) { return r.timer == handler; })
               ? kResultTrue
               : kResultFalse;
}

} // namespace MyCompanyName
