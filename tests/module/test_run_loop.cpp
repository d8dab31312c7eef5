/*
 * Acts as a host run loop for tests. Handlers and timers register through the IRunLoop methods.
 * runFor waits on the registered descriptors with poll and fires due timers on the calling thread
 * until the duration has passed. Each timer keeps a due time and a firing count, which
 * registeredTimers reports. timersSeen keeps a reference to every timer handler ever registered,
 * even after it is unregistered.
 */
#include "test_run_loop.h"

#include <poll.h>

#include <algorithm>

using namespace Steinberg;

tresult PLUGIN_API TestRunLoop::registerEventHandler(Linux::IEventHandler* handler,
                                                     Linux::FileDescriptor fd)
{
    if (!handler)
        return kInvalidArgument;
    // Registering the same handler twice keeps two entries, and unregistering removes both.
    eventHandlers.push_back({handler, fd});
    return kResultTrue;
}

tresult PLUGIN_API TestRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    const auto end = std::remove_if(eventHandlers.begin(), eventHandlers.end(),
                                    [&](const EventHandler& e) { return e.handler == handler; });
    const bool found = end != eventHandlers.end();
    eventHandlers.erase(end, eventHandlers.end());
    return found ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API TestRunLoop::registerTimer(Linux::ITimerHandler* handler,
                                              Linux::TimerInterval milliseconds)
{
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    const auto interval = std::chrono::milliseconds(milliseconds);
    // The first firing is one interval after registration.
    timers.push_back({handler, interval, Clock::now() + interval, 0});
    timersSeen.emplace_back(handler);
    return kResultTrue;
}

tresult PLUGIN_API TestRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    const auto end = std::remove_if(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.handler == handler; });
    const bool found = end != timers.end();
    timers.erase(end, timers.end());
    return found ? kResultTrue : kResultFalse;
}

std::vector<TestRunLoop::TimerState> TestRunLoop::registeredTimers() const
{
    std::vector<TimerState> states;
    for (const Timer& timer : timers)
        states.push_back({timer.handler.get(),
                          std::chrono::duration_cast<std::chrono::milliseconds>(timer.interval),
                          timer.firings});
    return states;
}

void TestRunLoop::fireDueTimers()
{
    // A handler may register or unregister timers while it runs.
    const std::vector<Timer> snapshot = timers;
    for (const Timer& timer : snapshot)
    {
        // The live list is searched again, so a timer that an earlier handler unregistered in this
        // pass is skipped.
        auto current = std::find_if(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.handler == timer.handler; });
        if (current == timers.end() || current->due > Clock::now())
            continue;
        current->due += current->interval;
        // Missed ticks are dropped, not fired in a burst. For example, with a 10 ms interval, due
        // at 100 and a check at 135, due becomes 110, which is still past, so it resets to 145.
        if (current->due < Clock::now())
            current->due = Clock::now() + current->interval;
        ++current->firings;
        // The local reference keeps the handler alive if onTimer unregisters itself.
        IPtr<Linux::ITimerHandler> handler = current->handler;
        handler->onTimer();
    }
}

void TestRunLoop::runFor(std::chrono::milliseconds duration)
{
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end)
    {
        Clock::time_point wake = end;
        for (const Timer& timer : timers)
            wake = std::min(wake, timer.due);
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(wake - Clock::now(), Clock::duration::zero()));

        std::vector<pollfd> fds;
        for (const EventHandler& e : eventHandlers)
            fds.push_back({e.fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), static_cast<int>(waitMs.count()) + 1);

        // fds was built from the same list in the same order, so index i matches. The copy lets
        // callbacks unregister handlers safely.
        const std::vector<EventHandler> snapshot = eventHandlers;
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0)
                snapshot[i].handler->onFDIsSet(fds[i].fd);
        fireDueTimers();
    }
}
