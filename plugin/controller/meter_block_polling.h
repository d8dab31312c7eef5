#pragma once

#include "base/source/timer.h"
#include "vstgui/lib/cvstguitimer.h"

#include <functional>

namespace MyCompanyName
{

// Calls poll on the user-interface thread at a steady rate while a run loop
// is at hand. The platform's timer serves wherever it runs: always on
// Windows and macOS, on Linux when the host gave the factory a run loop
// through its host context. Hosts that offer a run loop only to the plug
// frame of an open editor, as Ardour 7 does, get a timer of the editor for
// as long as one is open.
class MeterBlockPolling : public Steinberg::ITimerCallback
{
public:
    static constexpr Steinberg::uint32 kIntervalMs = 10;

    explicit MeterBlockPolling(std::function<void()> poll);
    ~MeterBlockPolling() override;

    void start();
    void stop();
    void editorOpened();
    void editorClosed();

private:
    void onTimer(Steinberg::Timer* timer) override;

    std::function<void()> poll;
    Steinberg::IPtr<Steinberg::Timer> platformTimer;
    VSTGUI::SharedPointer<VSTGUI::CVSTGUITimer> editorTimer;
    int numOpenEditors = 0;
};

} // namespace MyCompanyName
