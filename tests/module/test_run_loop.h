#pragma once

// The host's run loop on Linux, as a host hands it to a plug-in: timers and
// file-descriptor handlers, run on the thread that calls runFor.

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <vector>

class TestRunLoop
    : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Linux::IRunLoop>>
{
public:
    using Clock = std::chrono::steady_clock;

    Steinberg::tresult PLUGIN_API registerEventHandler(
        Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API
    registerTimer(Steinberg::Linux::ITimerHandler* handler,
                  Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API
    unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Serves descriptors and due timers for the given time.
    void runFor(std::chrono::milliseconds duration);

    // What is registered now: each timer's interval and how often it fired,
    // and the number of event handlers.
    struct TimerState
    {
        const Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        int firings;
    };
    std::vector<TimerState> registeredTimers() const;
    size_t numEventHandlers() const { return eventHandlers.size(); }

    // Every timer handler that was ever registered, with a reference of ours.
    const std::vector<Steinberg::IPtr<Steinberg::Linux::ITimerHandler>>& everyTimer() const
    {
        return timersSeen;
    }

private:
    struct Timer
    {
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        Clock::duration interval;
        Clock::time_point due;
        int firings = 0;
    };
    struct EventHandler
    {
        Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    void fireDueTimers();

    std::vector<Timer> timers;
    std::vector<EventHandler> eventHandlers;
    std::vector<Steinberg::IPtr<Steinberg::Linux::ITimerHandler>> timersSeen;
};
